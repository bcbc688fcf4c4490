-- Texts of the sample game: English in full, German with gaps. A gap falls back to the
-- row without a language (NULL), which is also the only row of language-neutral texts.

-- Message boxes of the start-up.
INSERT INTO LangTokens (token, lang, value) VALUES
    ('TarqMes',        NULL, 'Message from Tarq! Mirewood'),
    ('CantInitSDL',    'en', 'The game could not start its video, sound and controller support.'),
    ('CantInitSDL',    NULL, 'The game could not start its video, sound and controller support.'),
    ('CantInitSDL',    'de', 'Das Spiel konnte Grafik, Ton und Controller nicht starten.'),
    ('CantMakeWindow', 'en', 'The game could not open its window.'),
    ('CantMakeWindow', NULL, 'The game could not open its window.');

-- Save-slot description: level label, lives, "life"/"lives", jigsaw pieces and plural
-- suffix, completion percentage. Every conversion must match that order.
INSERT INTO LangTokens (token, lang, value) VALUES
    ('GameName', NULL, '%s  %d %s  %d piece%s  %d%%'),
    ('Life',     'en', 'life'),
    ('Lives',    'en', 'lives'),
    ('Life',     'de', 'Leben'),
    ('Lives',    'de', 'Leben');

-- Demo and front end.
INSERT INTO LangTokens (token, lang, value) VALUES
    ('HitAKey',            'en', 'Press any key'),
    ('HitAKey',            'de', 'Beliebige Taste drücken'),
    ('BCMenuTitleArt',     'en', 'Concept Art'),
    ('BCMenuTitleArt',     'de', 'Konzeptzeichnungen'),
    ('BCMenuTitleMusic',   'en', 'Music'),
    ('BCMenuTitleMusic',   NULL, 'Music'),
    ('Cred01',             NULL, 'Tarq! Mirewood'),
    ('Cred02',             'en', 'Programming'),
    ('Cred02',             'de', 'Programmierung'),
    ('Cred03',             'en', 'Art and levels'),
    ('Cred03',             NULL, 'Art and levels'),
    ('DebugUIWarp',        NULL, 'Warp to level'),
    ('DebugUILanguage',    NULL, 'Language');

-- Music-mode names.
INSERT INTO LangTokens (token, lang, value) VALUES
    ('MusicModeOriginal',   'en', 'Original'),
    ('MusicModeOriginal',   'de', 'Original'),
    ('MusicModeRemastered', 'en', 'Remastered'),
    ('MusicModeRemastered', NULL, 'Remastered');
