-- Texts of the menu documents ("#Token" in a document is replaced by its text).
INSERT INTO LangTokens (token, lang, value) VALUES
    ('LoadingTitle', NULL, 'Loading'),
    ('Loading',      'en', 'Loading...'),
    ('Loading',      NULL, 'Loading...'),
    ('Loading',      'de', 'Wird geladen...');
