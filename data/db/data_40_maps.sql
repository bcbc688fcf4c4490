-- Levels by number: 0 the front-end scene, 1 the island, 10 and 11 the first levels
-- of world 1; 15, 16, 20, 30 and 41 are where the recorded demos play. count is the
-- number of sub-levels.
INSERT INTO MapInfo (entry_id, name, `count`) VALUES
    (0,  'Front End',      1),
    (1,  'Mirewood Isle',  1),
    (10, 'Mossy Hollow',   2),
    (11, 'Reed Marsh',     1),
    (15, 'Sunken Steps',   1),
    (16, 'Lantern Fen',    1),
    (20, 'Dune Gate',      1),
    (30, 'Frost Hollow',   2),
    (41, 'Ember Vault',    1);

-- Screen and sky colours by background index (the same numbering).
INSERT INTO BackgroundClear (`index`, screen_red, screen_green, screen_blue,
                             sky_red, sky_green, sky_blue, clear_screen) VALUES
    (0,  0,   0,   0,   16,  24,  64,  1),
    (1,  0,   0,   0,   96,  160, 224, 1),
    (10, 20,  40,  20,  120, 180, 140, 0),
    (11, 40,  48,  32,  150, 170, 150, 0);

-- In-engine intros: the cut-scene file, its number, and the level and sub-level it
-- plays in.
INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES
    (0,  'intro',    1, 10, 0),
    (1,  'hollow1',  1, 10, 0),
    (19, 'gameover', 1, 10, 1);
