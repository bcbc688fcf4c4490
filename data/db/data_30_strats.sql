-- The strat directory: every file the strat system can load (programs ".BIN", model sets
-- ".MOD", animations ".ANI", sounds ".CVG"), grouped by first character in ascending
-- order, as the file list's index expects. The entry points of the programs (StratIndex)
-- are written by stratasm from the programs' text in data/strats.
INSERT INTO StratDirectory (filename) VALUES
    ('BLOCK.BIN'),
    ('BOSS.BIN'),
    ('BRAMBLE.MOD'),
    ('CRYSTAL1.MOD'),
    ('DEATHFX.BIN'),
    ('DOOR.BIN'),
    ('ENEMY.BIN'),
    ('HERO.BIN'),
    ('LEVELEND.BIN'),
    ('PICKUP.BIN'),
    ('PLATFORM.BIN'),
    ('SCENERY.BIN'),
    ('TARQ.MOD'),
    ('ZUDIVU.MOD'),
    ('beetle.mod'),
    ('gate.ANI'),
    ('gate.mod'),
    ('platform.mod'),
    ('thorn.mod');
