/*
 * pathlib.cpp -- the path library: roots, segments, joins and the helpers built on them.
 */
#include "source/csource/app/pathlib.h"

#include <ctype.h>
#include <string.h>

#include <string>
#include <vector>

/* Paths use '/' on this platform; the Windows style stays available for data made there. */
static PathStyle path_style = PATH_STYLE_UNIX;

static bool is_sep(char c)
{
    return c == '/' || (path_style == PATH_STYLE_WINDOWS && c == '\\');
}

static char sep_char(void)
{
    return path_style == PATH_STYLE_WINDOWS ? '\\' : '/';
}

/* ---- output into a caller buffer with truncation ---- */

static size_t out_char(char *buffer, size_t size, size_t pos, char c)
{
    if (size > 0 && pos < size - 1)
        buffer[pos] = c;
    return pos + 1;
}

static size_t out_text(char *buffer, size_t size, size_t pos, const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        pos = out_char(buffer, size, pos, text[i]);
    return pos;
}

static void out_end(char *buffer, size_t size, size_t pos)
{
    if (size == 0)
        return;
    buffer[pos < size ? pos : size - 1] = '\0';
}

/* ---- roots ---- */

static size_t root_length_windows(const char *p)
{
    if (is_sep(p[0]) && is_sep(p[1])) {
        if ((p[2] == '.' || p[2] == '?') && is_sep(p[3]))
            return 4;
        size_t i = 2;
        while (p[i] && !is_sep(p[i])) /* server */
            i++;
        if (!p[i])
            return i;
        i++;
        while (p[i] && !is_sep(p[i])) /* share */
            i++;
        if (is_sep(p[i]))
            i++;
        return i;
    }
    if (is_sep(p[0]))
        return 1;
    if (isalpha((unsigned char)p[0]) && p[1] == ':')
        return is_sep(p[2]) ? 3 : 2;
    return 0;
}

size_t PATH_RootLength(const char *path)
{
    if (!path)
        return 0;
    if (path_style == PATH_STYLE_WINDOWS)
        return root_length_windows(path);
    return path[0] == '/' ? 1 : 0;
}

static bool root_is_absolute(const char *path, size_t root_length)
{
    return root_length > 0 && is_sep(path[root_length - 1]);
}

int PATH_IsAbsolute(const char *path)
{
    return root_is_absolute(path, PATH_RootLength(path));
}

int PATH_IsRelative(const char *path)
{
    return !PATH_IsAbsolute(path);
}

/* ---- segments ---- */

static int segment_from(const char *path, const char *start, PathSegment *s)
{
    const char *p = start;
    while (*p && is_sep(*p))
        p++;
    if (!*p)
        return 0;
    s->path = path;
    s->segments = start;
    s->begin = p;
    while (*p && !is_sep(*p))
        p++;
    s->end = p;
    s->size = (size_t)(s->end - s->begin);
    return 1;
}

int PATH_FirstSegment(const char *path, PathSegment *segment)
{
    if (!path)
        return 0;
    return segment_from(path, path + PATH_RootLength(path), segment);
}

int PATH_NextSegment(PathSegment *segment)
{
    PathSegment next;
    if (!segment_from(segment->path, segment->end, &next))
        return 0;
    next.segments = segment->segments;
    *segment = next;
    return 1;
}

int PATH_PreviousSegment(PathSegment *segment)
{
    const char *p = segment->begin;
    if (p <= segment->segments)
        return 0;
    do {
        --p;
    } while (p > segment->segments && is_sep(*p));
    if (is_sep(*p))
        return 0;
    const char *end = p + 1;
    while (p > segment->segments && !is_sep(*(p - 1)))
        --p;
    segment->begin = p;
    segment->end = end;
    segment->size = (size_t)(end - p);
    return 1;
}

static int last_segment_from(const char *path, const char *start, PathSegment *segment)
{
    if (!segment_from(path, start, segment))
        return 0;
    while (PATH_NextSegment(segment)) {
    }
    return 1;
}

int PATH_LastSegment(const char *path, PathSegment *segment)
{
    if (!path)
        return 0;
    return last_segment_from(path, path + PATH_RootLength(path), segment);
}

PathSegmentKind PATH_SegmentKind(const PathSegment *segment)
{
    if (segment->size == 1 && segment->begin[0] == '.')
        return PATH_SEGMENT_CURRENT;
    if (segment->size == 2 && segment->begin[0] == '.' && segment->begin[1] == '.')
        return PATH_SEGMENT_BACK;
    return PATH_SEGMENT_NORMAL;
}

static bool chars_equal(char a, char b)
{
    if (path_style == PATH_STYLE_UNIX)
        return a == b;
    if (is_sep(a) && is_sep(b))
        return true;
    return tolower((unsigned char)a) == tolower((unsigned char)b);
}

static bool texts_equal(const char *a, size_t alen, const char *b, size_t blen)
{
    if (alen != blen)
        return false;
    for (size_t i = 0; i < alen; i++)
        if (!chars_equal(a[i], b[i]))
            return false;
    return true;
}

int PATH_SegmentsEqual(const PathSegment *a, const PathSegment *b)
{
    return texts_equal(a->begin, a->size, b->begin, b->size);
}

/* ---- segments of several paths walked as one ---- */

typedef struct JoinedSegment {
    const char **paths;
    size_t index;
    PathSegment segment;
} JoinedSegment;

/* The first path's segments start after its root; later paths are walked whole. */
static const char *segments_start(const char **paths, size_t index)
{
    return index == 0 ? paths[0] + PATH_RootLength(paths[0]) : paths[index];
}

static int joined_first_from(JoinedSegment *js, size_t index)
{
    for (; js->paths[index]; index++) {
        if (segment_from(js->paths[index], segments_start(js->paths, index), &js->segment)) {
            js->index = index;
            return 1;
        }
    }
    return 0;
}

static int joined_next(JoinedSegment *js)
{
    if (PATH_NextSegment(&js->segment))
        return 1;
    return joined_first_from(js, js->index + 1);
}

static int joined_previous(JoinedSegment *js)
{
    if (PATH_PreviousSegment(&js->segment))
        return 1;
    for (size_t i = js->index; i-- > 0;) {
        if (last_segment_from(js->paths[i], segments_start(js->paths, i), &js->segment)) {
            js->index = i;
            return 1;
        }
    }
    return 0;
}

/* A normal segment goes when the back segments after it outnumber the normal ones. */
static bool normal_will_be_removed(const JoinedSegment *js)
{
    JoinedSegment c = *js;
    int counter = 0;
    while (joined_next(&c)) {
        PathSegmentKind kind = PATH_SegmentKind(&c.segment);
        if (kind == PATH_SEGMENT_NORMAL)
            ++counter;
        else if (kind == PATH_SEGMENT_BACK)
            --counter;
        if (counter < 0)
            return true;
    }
    return false;
}

/* A back segment goes when it has a normal segment before it to cancel. */
static bool back_will_be_removed(const JoinedSegment *js)
{
    JoinedSegment c = *js;
    int counter = 0;
    while (joined_previous(&c)) {
        PathSegmentKind kind = PATH_SegmentKind(&c.segment);
        if (kind == PATH_SEGMENT_BACK)
            ++counter;
        else if (kind == PATH_SEGMENT_NORMAL)
            --counter;
        if (counter < 0)
            return true;
    }
    return false;
}

static bool will_be_removed(const JoinedSegment *js, bool absolute)
{
    switch (PATH_SegmentKind(&js->segment)) {
    case PATH_SEGMENT_CURRENT: return true;
    case PATH_SEGMENT_BACK: return absolute || back_will_be_removed(js);
    default: return normal_will_be_removed(js);
    }
}

size_t PATH_JoinMultiple(const char **paths, char *buffer, size_t size)
{
    static const char *empty_list[] = {"", NULL};
    if (!paths || !paths[0])
        paths = empty_list;

    size_t root = PATH_RootLength(paths[0]);
    bool absolute = root_is_absolute(paths[0], root);
    size_t pos = 0;
    for (size_t i = 0; i < root; i++)
        pos = out_char(buffer, size, pos, is_sep(paths[0][i]) ? sep_char() : paths[0][i]);
    /* A network root "\\server\share" given without its closing separator still needs
     * one before the first segment, or the share name and the segment would run together. */
    bool sep_after_root = root > 2 && is_sep(paths[0][0]) && is_sep(paths[0][1]) && !is_sep(paths[0][root - 1]);

    bool any_segment = false;
    JoinedSegment js;
    js.paths = paths;
    if (joined_first_from(&js, 0)) {
        do {
            if (will_be_removed(&js, absolute))
                continue;
            if (any_segment || sep_after_root)
                pos = out_char(buffer, size, pos, sep_char());
            pos = out_text(buffer, size, pos, js.segment.begin, js.segment.size);
            any_segment = true;
        } while (joined_next(&js));
    }
    if (root == 0 && !any_segment)
        pos = out_char(buffer, size, pos, '.');
    out_end(buffer, size, pos);
    return pos;
}

size_t PATH_Join(const char *a, const char *b, char *buffer, size_t size)
{
    const char *paths[] = {a ? a : "", b ? b : "", NULL};
    return PATH_JoinMultiple(paths, buffer, size);
}

size_t PATH_Normalise(const char *path, char *buffer, size_t size)
{
    const char *paths[] = {path ? path : "", NULL};
    return PATH_JoinMultiple(paths, buffer, size);
}

size_t PATH_Absolute(const char *base, const char *path, char *buffer, size_t size)
{
    if (PATH_IsAbsolute(path))
        return PATH_Normalise(path, buffer, size);
    return PATH_Join(base, path, buffer, size);
}

static std::string normalised(const char *path)
{
    size_t n = PATH_Normalise(path, NULL, 0);
    std::string s(n + 1, '\0');
    PATH_Normalise(path, s.data(), s.size());
    s.resize(n);
    return s;
}

static std::vector<PathSegment> segments_of(const std::string &path)
{
    std::vector<PathSegment> list;
    PathSegment s;
    if (PATH_FirstSegment(path.c_str(), &s)) {
        do {
            if (PATH_SegmentKind(&s) != PATH_SEGMENT_CURRENT)
                list.push_back(s);
        } while (PATH_NextSegment(&s));
    }
    return list;
}

size_t PATH_Relative(const char *base, const char *path, char *buffer, size_t size)
{
    std::string nb = normalised(base), np = normalised(path);
    size_t rb = PATH_RootLength(nb.c_str()), rp = PATH_RootLength(np.c_str());
    if (!texts_equal(nb.c_str(), rb, np.c_str(), rp)) {
        out_end(buffer, size, 0);
        return 0;
    }
    std::vector<PathSegment> sb = segments_of(nb), sp = segments_of(np);
    size_t common = 0;
    while (common < sb.size() && common < sp.size() && PATH_SegmentsEqual(&sb[common], &sp[common]))
        common++;
    size_t pos = 0;
    bool any = false;
    for (size_t i = common; i < sb.size(); i++) {
        if (any)
            pos = out_char(buffer, size, pos, sep_char());
        pos = out_text(buffer, size, pos, "..", 2);
        any = true;
    }
    for (size_t i = common; i < sp.size(); i++) {
        if (any)
            pos = out_char(buffer, size, pos, sep_char());
        pos = out_text(buffer, size, pos, sp[i].begin, sp[i].size);
        any = true;
    }
    if (!any)
        pos = out_char(buffer, size, pos, '.');
    out_end(buffer, size, pos);
    return pos;
}

size_t PATH_ChangeRoot(const char *path, const char *new_root, char *buffer, size_t size)
{
    size_t root = PATH_RootLength(path);
    size_t pos = out_text(buffer, size, 0, new_root, strlen(new_root));
    pos = out_text(buffer, size, pos, path + root, strlen(path + root));
    out_end(buffer, size, pos);
    return pos;
}

int PATH_Basename(const char *path, const char **base, size_t *length)
{
    PathSegment s;
    if (!PATH_LastSegment(path, &s)) {
        if (base)
            *base = NULL;
        if (length)
            *length = 0;
        return 0;
    }
    if (base)
        *base = s.begin;
    if (length)
        *length = s.size;
    return 1;
}

size_t PATH_ChangeBasename(const char *path, const char *name, char *buffer, size_t size)
{
    const char *nb = name;
    while (*nb && is_sep(*nb))
        nb++;
    size_t nlen = strlen(nb);
    while (nlen > 0 && is_sep(nb[nlen - 1]))
        nlen--;

    PathSegment s;
    size_t pos;
    if (PATH_LastSegment(path, &s)) {
        pos = out_text(buffer, size, 0, path, (size_t)(s.begin - path));
        pos = out_text(buffer, size, pos, nb, nlen);
        pos = out_text(buffer, size, pos, s.end, strlen(s.end));
    } else {
        pos = out_text(buffer, size, 0, path, PATH_RootLength(path));
        pos = out_text(buffer, size, pos, nb, nlen);
    }
    out_end(buffer, size, pos);
    return pos;
}

size_t PATH_DirnameLength(const char *path)
{
    PathSegment s;
    if (!PATH_LastSegment(path, &s))
        return 0;
    return (size_t)(s.begin - path);
}

int PATH_Extension(const char *path, const char **ext, size_t *length)
{
    PathSegment s;
    if (!PATH_LastSegment(path, &s))
        return 0;
    for (const char *p = s.end; p-- > s.begin;) {
        if (*p == '.') {
            if (ext)
                *ext = p;
            if (length)
                *length = (size_t)(s.end - p);
            return 1;
        }
    }
    return 0;
}

int PATH_HasExtension(const char *path)
{
    return PATH_Extension(path, NULL, NULL);
}

size_t PATH_ChangeExtension(const char *path, const char *ext, char *buffer, size_t size)
{
    PathSegment s;
    const char *cut, *rest;
    if (PATH_LastSegment(path, &s)) {
        const char *old;
        size_t oldlen;
        cut = PATH_Extension(path, &old, &oldlen) ? old : s.end;
        rest = s.end;
    } else {
        cut = rest = path + strlen(path);
    }
    size_t pos = out_text(buffer, size, 0, path, (size_t)(cut - path));
    if (*ext) {
        if (*ext != '.')
            pos = out_char(buffer, size, pos, '.');
        pos = out_text(buffer, size, pos, ext, strlen(ext));
    }
    pos = out_text(buffer, size, pos, rest, strlen(rest));
    out_end(buffer, size, pos);
    return pos;
}

size_t PATH_CommonPrefix(const char *a, const char *b)
{
    size_t ra = PATH_RootLength(a), rb = PATH_RootLength(b);
    if (!texts_equal(a, ra, b, rb))
        return 0;
    size_t length = ra;
    PathSegment sa, sb;
    int ha = PATH_FirstSegment(a, &sa), hb = PATH_FirstSegment(b, &sb);
    while (ha && hb && PATH_SegmentsEqual(&sa, &sb)) {
        length = (size_t)(sa.end - a);
        ha = PATH_NextSegment(&sa);
        hb = PATH_NextSegment(&sb);
    }
    return length;
}

PathStyle PATH_GuessStyle(const char *path)
{
    PathStyle saved = path_style;
    path_style = PATH_STYLE_WINDOWS;
    size_t root = root_length_windows(path);
    path_style = saved;
    if (root > 1)
        return PATH_STYLE_WINDOWS;
    for (const char *p = path; *p; p++) {
        if (*p == '/')
            return PATH_STYLE_UNIX;
        if (*p == '\\')
            return PATH_STYLE_WINDOWS;
    }
    return PATH_STYLE_UNIX;
}

PathStyle PATH_GetStyle(void)
{
    return path_style;
}

void PATH_SetStyle(PathStyle style)
{
    path_style = style;
}
