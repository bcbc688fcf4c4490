-- Music tracks (files in the music folder, loop points in samples) and the track of
-- each level in each music mode.
INSERT INTO Tracks (track_id, file, start_sample, end_sample) VALUES
    (1,  'island.ogg',  0,     441000),
    (2,  'marsh.ogg',   22050, 529200),
    (3,  'hollow.ogg',  0,     352800),
    (11, 'title.ogg',   0,     705600),
    (21, 'credits.ogg', 0,     882000);

INSERT INTO TrackRemapModes (mode_id, token) VALUES
    (0, 'MusicModeOriginal'),
    (1, 'MusicModeRemastered');

-- map_id is the level number; 0 the front end.
INSERT INTO TrackRemap (track_id, map_id, mode_id) VALUES
    (11, 0,  0), (11, 0,  1),
    (1,  1,  0), (1,  1,  1),
    (3,  10, 0), (2,  10, 1),
    (2,  11, 0), (3,  11, 1);
