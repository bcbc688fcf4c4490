-- Music tracks (files in the music folder, loop points in samples) and the track of
-- each music number in each music mode. A level's music number is its map header's
-- music value; the front end asks for 11, the credits for 21 and the island map for 5;
-- the hillside level has 4 and the boss's lair 6.
INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES
    (1,  'marsh.ogg',  0,     -1),
    (2,  'bramble.ogg', 0,   -1),
    (3,  'lair.ogg',   0,     -1),
    (11, 'title.ogg',  96000, 288000);

INSERT INTO TrackRemapModes (mode_id, token) VALUES
    (0, 'MusicModeOriginal'),
    (1, 'MusicModeRemastered');

INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES
    (11, 11, 0), (11, 11, 1),
    (11, 21, 0), (11, 21, 1),
    (1,  3,  0), (11, 3,  1),
    (1,  5,  0), (1,  5,  1),
    (2,  4,  0), (2,  4,  1),
    (3,  6,  0), (3,  6,  1);
