/*
 * pathlib.h -- a small path library over NUL-terminated UTF-8 strings.
 *
 * The platform layer builds every game path with PATH_JoinMultiple; the other operations
 * are there for any caller. A path is an optional root followed by segments (the text
 * between separators). Two styles exist: Windows (accepts '\' and '/', writes '\'; roots
 * "C:", "C:\", "\", "\\server\share\", "\\.\" and "\\?\") and Unix (accepts and writes
 * '/'; root "/"). The style is one process-wide value; on this platform it starts as Unix.
 *
 * Every writer takes (buffer, size): it writes at most size - 1 characters and a
 * terminator (nothing at all when size is 0) and returns the length the whole result
 * would have had, so a caller can detect truncation by comparing with size.
 *
 * Platform services: none.
 */
#pragma once

#include <stddef.h>

typedef enum PathStyle { PATH_STYLE_WINDOWS = 0, PATH_STYLE_UNIX = 1 } PathStyle;

typedef enum PathSegmentKind {
    PATH_SEGMENT_NORMAL = 0,
    PATH_SEGMENT_CURRENT = 1, /* "." */
    PATH_SEGMENT_BACK = 2     /* ".." */
} PathSegmentKind;

/* One segment of a path: [begin, end) inside path; segments is where the first one may start. */
typedef struct PathSegment {
    const char *path;
    const char *segments;
    const char *begin;
    const char *end;
    size_t size;
} PathSegment;

/* Joins the paths of a list ended by NULL: root of the first, then the segments of all,
 * with "." and resolvable ".." removed; "." when nothing remains. */
size_t PATH_JoinMultiple(const char **paths, char *buffer, size_t size);
/* Join of two paths. */
size_t PATH_Join(const char *a, const char *b, char *buffer, size_t size);
/* Normalises one path as the join does. */
size_t PATH_Normalise(const char *path, char *buffer, size_t size);
/* path normalised when it is absolute, else base joined with path. */
size_t PATH_Absolute(const char *base, const char *path, char *buffer, size_t size);
/* The path that leads from base to path ("." when equal); empty when the roots differ. */
size_t PATH_Relative(const char *base, const char *path, char *buffer, size_t size);

/* Length of the root (0 when none). */
size_t PATH_RootLength(const char *path);
/* path with its root replaced by new_root. */
size_t PATH_ChangeRoot(const char *path, const char *new_root, char *buffer, size_t size);
int PATH_IsAbsolute(const char *path);
int PATH_IsRelative(const char *path);

/* The last segment: 1 with *base and *length set, 0 when there is no segment. */
int PATH_Basename(const char *path, const char **base, size_t *length);
/* path with its last segment replaced by name (its separators trimmed). */
size_t PATH_ChangeBasename(const char *path, const char *name, char *buffer, size_t size);
/* Length of path up to its last segment. */
size_t PATH_DirnameLength(const char *path);
/* The extension of the last segment, from its last '.': 1 with *ext and *length, else 0. */
int PATH_Extension(const char *path, const char **ext, size_t *length);
int PATH_HasExtension(const char *path);
/* path with its extension replaced (or appended); a missing leading '.' is added. */
size_t PATH_ChangeExtension(const char *path, const char *ext, char *buffer, size_t size);
/* Length within a of the leading segments equal in a and b (0 when the roots differ). */
size_t PATH_CommonPrefix(const char *a, const char *b);

/* Segment iteration: 1 with *segment filled, 0 when there is none. */
int PATH_FirstSegment(const char *path, PathSegment *segment);
int PATH_LastSegment(const char *path, PathSegment *segment);
int PATH_NextSegment(PathSegment *segment);
int PATH_PreviousSegment(PathSegment *segment);
PathSegmentKind PATH_SegmentKind(const PathSegment *segment);
/* Equal segments: exactly in Unix style, without regard to ASCII case in Windows style. */
int PATH_SegmentsEqual(const PathSegment *a, const PathSegment *b);

/* Windows when the Windows root is longer than one character, else by the first separator
 * found ('/' Unix, '\' Windows), Unix when there is none. */
PathStyle PATH_GuessStyle(const char *path);
PathStyle PATH_GetStyle(void);
void PATH_SetStyle(PathStyle style);
