-- Levels by number: 0 the front-end scene, 1 the island, 10 to 12 the first levels
-- of world 1 and 13 its first boss's lair (the boss in sub-level 2); 15, 16, 20, 30 and
-- 41 are where the recorded demos play. count is the number of sub-levels.
INSERT INTO MapInfo (entry_id, name, `count`) VALUES
    (0,  'Front End',      1),
    (1,  'Mirewood Isle',  1),
    (10, 'Mossy Hollow',   2),
    (11, 'Reed Marsh',     1),
    (12, 'Bramble Rise',   1),
    (13, 'Thornback Lair', 3),
    (15, 'Sunken Steps',   1),
    (16, 'Lantern Fen',    1),
    (20, 'Dune Gate',      1),
    (30, 'Frost Hollow',   2),
    (41, 'Ember Vault',    1);

-- The recorded demos' levels above are one small room, made for the demos alone: no
-- level of the sample to play.
INSERT INTO DemoRooms (entry_id) VALUES (15), (16), (20), (30), (41);

-- The other levels of the island map, named for the level-select screen; the sample game
-- has no maps for them, so they list no sub-levels and cannot be played or warped to.
INSERT INTO MapInfo (entry_id, name, `count`) VALUES
    (14, 'Willow Steps', 0),
    (17, 'Mudjaw Den', 0),
    (18, 'Hidden Grotto', 0),
    (19, 'Whisper Cave', 0),
    (21, 'Cinder Flats', 0),
    (22, 'Glass Dunes', 0),
    (23, 'Scorch Pit', 0),
    (24, 'Oasis Run', 0),
    (25, 'Salt Caves', 0),
    (26, 'Mirage Road', 0),
    (27, 'Sandworm Nest', 0),
    (28, 'Buried Court', 0),
    (29, 'Dust Shrine', 0),
    (31, 'Ice Shelf', 0),
    (32, 'Snowcap Pass', 0),
    (33, 'Glacier Keep', 0),
    (34, 'Rime Woods', 0),
    (35, 'Crystal Lake', 0),
    (36, 'Hailstone Ridge', 0),
    (37, 'Frostfang Hall', 0),
    (38, 'Aurora Vault', 0),
    (39, 'Polar Hollow', 0),
    (40, 'Lava Gate', 0),
    (42, 'Ash Falls', 0),
    (43, 'Magma Core', 0),
    (44, 'Smoke Stack', 0),
    (45, 'Obsidian Run', 0),
    (46, 'Cinder Bridge', 0),
    (47, 'Firebrand Forge', 0),
    (48, 'Molten Cave', 0),
    (49, 'Sulphur Spring', 0),
    (50, 'Sky Dock', 0),
    (51, 'Cloud Steps', 0),
    (52, 'Storm Spire', 0),
    (53, 'Thunder Walk', 0),
    (54, 'Crystal Throne', 0);

-- Screen and sky colours by background index (the same numbering).
INSERT INTO BackgroundClear (`index`, screen_red, screen_green, screen_blue,
                             sky_red, sky_green, sky_blue, clear_screen) VALUES
    (0,  0,   0,   0,   16,  24,  64,  1),
    (1,  0,   0,   0,   96,  160, 224, 1),
    (10, 20,  40,  20,  120, 180, 140, 0),
    (11, 40,  48,  32,  150, 170, 150, 0),
    (12, 36,  52,  30,  170, 200, 150, 0),
    (13, 20,  14,  24,  60,  40,  70,  0);

-- In-engine intros: the cut-scene file, its number, and the level and sub-level it
-- plays in. 8 and 17 are the first boss's entrance and fall, in its arena.
INSERT INTO `Intro` (`index`, file, number, map, submap) VALUES
    (0,  'intro',    1, 10, 0),
    (1,  'hollow1',  1, 10, 0),
    (8,  'lairin',   1, 13, 2),
    (17, 'lairout',  1, 13, 2),
    (19, 'gameover', 1, 10, 1);
