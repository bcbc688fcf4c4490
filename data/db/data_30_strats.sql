-- Strat program files, in load order, and the named entry points in them.
INSERT INTO StratDirectory (filename) VALUES
    ('HERO'),
    ('PICKUP'),
    ('DOOR'),
    ('ENEMY'),
    ('LEVELEND');

INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES
    ('Hero',           'HERO',     0,   0, 3),
    ('HeroCamera',     'HERO',     412, 0, 1),
    ('Crystal',        'PICKUP',   0,   0, 1),
    ('JigsawPiece',    'PICKUP',   96,  0, 1),
    ('Door',           'DOOR',     0,   0, 2),
    ('MarshCrawler',   'ENEMY',    0,   0, 2),
    ('LevelEnd',       'LEVELEND', 0,   0, 0);
