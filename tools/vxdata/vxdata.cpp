/*
 * vxdata.cpp -- the Vorlex data-file tool: looks into data files, converts them between
 * the binary and text encodings, and turns pixelmaps into PNG images and back.
 *
 * Everything goes through the library's own readers and writers, so a file this tool
 * writes is a file the game reads, and a file it cannot read fails here with the
 * library's own message.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "tools/vxdata/pixconv.h"
#include "tools/vxdata/scenecmd.h"
#include "vorlex/core/fw/vxdatafile.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/pixelmap/vxpixelmap.h"
#include "vorlex/core/pixelmap/vxpmfile.h"

static void usage(FILE *to)
{
    fprintf(to,
            "usage: vxdata COMMAND ARGUMENTS...\n"
            "\n"
            "Reads and writes the Vorlex library's data files (\".pix\" pixelmaps and the other chunk\n"
            "files) in either encoding: binary (big-endian chunks) or text (\"*FILE_INFO\" ...).\n"
            "\n"
            "commands:\n"
            "  dump FILE\n"
            "      List the chunks of a data file and what the known ones hold.\n"
            "  convert IN OUT [--text | --binary]\n"
            "      Write IN again in the other encoding (or the one named). Pixelmap files.\n"
            "  png IN.pix OUT.png [--index N]\n"
            "      Write pixelmap N (default 0) of IN as an 8-bit RGBA PNG; palettes are applied.\n"
            "  pix OUT.pix IMAGE[=NAME]... [options]\n"
            "      Make a pixelmap file from images (PNG, or anything stb_image reads), one\n"
            "      pixelmap per image or per cell. The pixelmap's name is NAME, or the image's\n"
            "      file name without its folder and extension.\n"
            "      --type T        pixel type: RGBA_8888 (default), RGBX_888, RGB_888, RGB_565,\n"
            "                      RGB_555, ALPHA_8, INDEX_8 (with a palette of the image's colours,\n"
            "                      at most 256), INDEXA_88\n"
            "      --mips          store the mip chain (square images with power-of-two sides)\n"
            "      --cells WxH     cut each image into cells of W x H pixels, row by row\n"
            "      --names A,B,... names of the pixelmaps in order (cells get NAME_0, NAME_1, ...\n"
            "                      otherwise)\n"
            "      --origin X,Y    origin of every pixelmap\n"
            "      --text          write the text encoding (default binary)\n"
            "%s"
            "  help\n"
            "      This text.\n"
            "\n"
            "Exit status: 0 done, 1 a file could not be read or written, 2 bad arguments.\n",
            SceneUsage);
}

[[noreturn]] static void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("vxdata: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

[[noreturn]] static void bad_arguments(const char *format, ...) __attribute__((format(printf, 1, 2)));

static void bad_arguments(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("vxdata: ", stderr);
    vfprintf(stderr, format, args);
    fputs("\n(vxdata --help lists the commands)\n", stderr);
    va_end(args);
    exit(2);
}

/* Library failures end the program with the library's message; warnings are counted,
 * since a file read with warnings (one that ends early) was only partly read. */
static int warnings_seen;

static void on_warning(const char *message)
{
    warnings_seen++;
    fprintf(stderr, "vxdata: warning: %s\n", message);
}

static void on_failure(const char *message)
{
    fprintf(stderr, "vxdata: %s\n", message);
    exit(1);
}

static vx_diaghandler tool_diag = {"vxdata", on_warning, on_failure};

/* ---- dump ---- */

struct header {
    vx_uint8 type;
    vx_uint16 width, height, mip_offset;
};

static int dump(const char *name)
{
    vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
    if (!df)
        fail("%s: cannot open it, or it is not a data file", name);
    bool text = df->mode == VX_FS_MODE_TEXT;
    printf("%s: %s encoding\n", name, text ? "text" : "binary");
    std::vector<header> open;
    int objects = 0;
    for (;;) {
        vx_uint32 length = 0;
        vx_int32 id = df->prims->chunk_read(df, &length);
        if (id == -1)
            break;
        const char *chunk = DfChunkName((vx_uint32)id);
        char number[16];
        if (!chunk) {
            snprintf(number, sizeof number, "0x%08x", (unsigned)id);
            chunk = number;
        }
        /* ADD_MAP and END close the run they end, so they stand at its level. */
        size_t depth = open.size() - ((id == DF_CHUNK_ADD_MAP || id == DF_CHUNK_END) && !open.empty() ? 1 : 0);
        printf("%*s%-16s %6u %s", (int)(2 * depth), "", chunk, length, text ? "lines" : "bytes");
        switch (id) {
        case DF_CHUNK_FILE_INFO: {
            vx_file_info info;
            df->prims->struct_read(df, &DfFileInfoStruct, &info);
            const char *type = "?";
            for (vx_uint32 i = 0; i < DfFileTypesEnum.nmembers; i++)
                if ((vx_uint32)DfFileTypesEnum.members[i].value == info.type)
                    type = DfFileTypesEnum.members[i].name;
            printf("   %s, version %u\n", type, info.version);
            break;
        }
        case DF_CHUNK_PIXELMAP:
        case DF_CHUNK_OLD_PIXELMAP: {
            vx_pixelmap *pm = VxMemPixelmapAllocate(VX_PMT_INDEX_8, 0, 0, NULL, VX_PMAF_NO_PIXELS);
            df->res = pm;
            df->prims->struct_read(df, id == DF_CHUNK_PIXELMAP ? &VxPixelmapFileStruct : &VxOldPixelmapFileStruct, pm);
            df->res = NULL;
            const char *type = PixelTypeName(pm->type);
            printf("   \"%s\" %s %u x %u, origin %d,%d%s\n", pm->identifier ? pm->identifier : "", type ? type : "?",
                   pm->width, pm->height, pm->origin_x, pm->origin_y, pm->mip_offset ? ", with mips" : "");
            if (pm->type >= VX_PMT_MAX)
                fail("%s: pixel type %u is unknown", name, pm->type);
            open.push_back({pm->type, pm->width, pm->height, pm->mip_offset});
            VxPixelmapFree(pm);
            break;
        }
        case DF_CHUNK_PIXELS: {
            if (open.empty())
                fail("%s: pixels without a pixelmap", name);
            header &h = open.back();
            vx_uint32 count = 0;
            void *data = df->prims->block_read(df, NULL, &count, _VxPmTypeInfo[h.type].file_size, VX_MEMORY_PIXELS);
            long long expected = VxPixelmapFileDataSize(h.type, h.width, h.height, h.mip_offset != 0);
            printf("   %u elements of %u byte%s%s\n", count, _VxPmTypeInfo[h.type].file_size,
                   _VxPmTypeInfo[h.type].file_size == 1 ? "" : "s",
                   (long long)count * _VxPmTypeInfo[h.type].file_size == expected ? "" : " (does not fit the pixelmap)");
            VxResFree(data);
            break;
        }
        case DF_CHUNK_ADD_MAP:
            printf("   the palette above is the map of the pixelmap it follows\n");
            if (!open.empty())
                open.pop_back();
            break;
        case DF_CHUNK_END:
            printf("\n");
            if (!open.empty())
                open.pop_back();
            objects++;
            break;
        default:
            printf("   (not read)\n");
            df->prims->skip(df, length);
            break;
        }
    }
    bool cut = DfIsShort(df);
    DfClose(df);
    printf("%d object%s\n", objects, objects == 1 ? "" : "s");
    if (cut)
        fail("%s: the file ends inside a chunk; only the part above was read", name);
    return 0;
}

/* ---- convert ---- */

static vx_uint32 file_type(const char *name)
{
    vx_datafile *df = DfOpen(name, 0, DF_SCALAR_FLOAT);
    if (!df)
        fail("%s: cannot open it, or it is not a data file", name);
    vx_uint32 length;
    if (df->prims->chunk_read(df, &length) != DF_CHUNK_FILE_INFO)
        fail("%s: the file does not begin with FILE_INFO", name);
    vx_file_info info;
    df->prims->struct_read(df, &DfFileInfoStruct, &info);
    DfClose(df);
    return info.type;
}

static std::vector<vx_pixelmap *> load_pixelmaps(const char *name)
{
    std::vector<vx_pixelmap *> pms(0xFFFF);
    vx_uint32 n = VxPixelmapLoadMany(name, pms.data(), 0xFFFF);
    pms.resize(n);
    return pms;
}

static void save_pixelmaps(const char *name, std::vector<vx_pixelmap *> &pms, int mode)
{
    VxWriteModeSet(mode);
    if (VxPixelmapSaveMany(name, pms.data(), (vx_uint16)pms.size()) != pms.size())
        fail("%s: cannot write it", name);
}

static int convert(const char *in, const char *out, int mode)
{
    vx_uint32 type = file_type(in);
    warnings_seen = 0;
    if (mode < 0) {
        vx_datafile *df = DfOpen(in, 0, DF_SCALAR_FLOAT);
        mode = df->mode == VX_FS_MODE_TEXT ? VX_FS_MODE_BINARY : VX_FS_MODE_TEXT;
        DfClose(df);
    }
    if (type != DF_FILE_TYPE_PIXELMAP && SceneConvert(type, in, out, mode)) {
        if (warnings_seen) {
            remove(out);
            fail("%s: could only be read in part; %s is not written", in, out);
        }
        return 0;
    }
    if (type != DF_FILE_TYPE_PIXELMAP)
        fail("%s: file type %u cannot be converted yet (pixelmap files can)", in, type);
    std::vector<vx_pixelmap *> pms = load_pixelmaps(in);
    if (pms.empty())
        fail("%s: no whole pixelmap in it", in);
    if (warnings_seen)
        fail("%s: could only be read in part; %s is not written", in, out);
    save_pixelmaps(out, pms, mode);
    return 0;
}

/* ---- png ---- */

static int to_png(const char *in, const char *out, long index)
{
    std::vector<vx_pixelmap *> pms = load_pixelmaps(in);
    if (pms.empty())
        fail("%s: no pixelmap in it (or it does not open)", in);
    if (index < 0 || (size_t)index >= pms.size())
        fail("%s: it holds %zu pixelmap%s; there is no pixelmap %ld", in, pms.size(), pms.size() == 1 ? "" : "s",
             index);
    vx_pixelmap *pm = pms[(size_t)index];
    std::vector<uint8_t> rgba;
    std::string error;
    if (pm->width == 0 || pm->height == 0)
        fail("%s: pixelmap %ld is empty", in, index);
    if (!PixelmapToRGBA(pm, &rgba, &error))
        fail("%s: pixelmap %ld: %s", in, index, error.c_str());
    if (!stbi_write_png(out, pm->width, pm->height, 4, rgba.data(), pm->width * 4))
        fail("%s: cannot write it", out);
    return 0;
}

/* ---- pix ---- */

static std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

static bool two_numbers(const std::string &s, char sep, long *a, long *b)
{
    char *end;
    *a = strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != sep)
        return false;
    const char *second = end + 1;
    *b = strtol(second, &end, 10);
    return end != second && *end == '\0';
}

static std::string base_name(const std::string &path)
{
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

struct pix_options {
    int type = VX_PMT_RGBA_8888;
    bool mips = false;
    bool text = false;
    long cell_w = 0, cell_h = 0;
    std::vector<std::string> names;
    long origin_x = 0, origin_y = 0;
};

static int to_pix(const char *out, const std::vector<std::string> &images, const pix_options &opt)
{
    std::vector<vx_pixelmap *> pms;
    size_t next_name = 0;
    for (const std::string &arg : images) {
        size_t eq = arg.find('=');
        std::string path = arg.substr(0, eq);
        std::string name = eq == std::string::npos ? base_name(path) : arg.substr(eq + 1);
        int w, h, n;
        uint8_t *rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
        if (!rgba)
            fail("%s: cannot read the image: %s", path.c_str(), stbi_failure_reason());
        long cw = opt.cell_w ? opt.cell_w : w, ch = opt.cell_h ? opt.cell_h : h;
        if (w % cw || h % ch)
            fail("%s: %d x %d does not divide into cells of %ld x %ld", path.c_str(), w, h, cw, ch);
        std::vector<uint8_t> cell((size_t)cw * ch * 4);
        int index = 0;
        for (long cy = 0; cy < h; cy += ch)
            for (long cx = 0; cx < w; cx += cw, index++) {
                for (long y = 0; y < ch; y++)
                    memcpy(&cell[(size_t)y * cw * 4], rgba + ((size_t)(cy + y) * w + cx) * 4, (size_t)cw * 4);
                std::string error;
                vx_pixelmap *pm = PixelmapFromRGBA(cell.data(), (int)cw, (int)ch, opt.type, opt.mips, &error);
                if (!pm)
                    fail("%s: %s", path.c_str(), error.c_str());
                std::string id = next_name < opt.names.size() ? opt.names[next_name]
                                 : opt.cell_w                 ? name + "_" + std::to_string(index)
                                                              : name;
                next_name++;
                pm->identifier = VxResStrDup(pm, id.c_str());
                pm->origin_x = (vx_int16)opt.origin_x;
                pm->origin_y = (vx_int16)opt.origin_y;
                pms.push_back(pm);
            }
        stbi_image_free(rgba);
    }
    if (pms.size() > 0xFFFF)
        fail("%s: %zu pixelmaps are more than one file holds", out, pms.size());
    save_pixelmaps(out, pms, opt.text ? VX_FS_MODE_TEXT : VX_FS_MODE_BINARY);
    return 0;
}

/* ---- main ---- */

static int run(int argc, char **argv)
{
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const std::string &a : args)
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }

    if (command == "dump") {
        if (args.size() != 1)
            bad_arguments("dump takes one file");
        return dump(args[0].c_str());
    }
    if (command == "convert") {
        int mode = -1;
        std::vector<std::string> files;
        for (const std::string &a : args) {
            if (a == "--text")
                mode = VX_FS_MODE_TEXT;
            else if (a == "--binary")
                mode = VX_FS_MODE_BINARY;
            else if (a.rfind("--", 0) == 0)
                bad_arguments("convert: unknown option %s", a.c_str());
            else
                files.push_back(a);
        }
        if (files.size() != 2)
            bad_arguments("convert takes an input and an output file");
        return convert(files[0].c_str(), files[1].c_str(), mode);
    }
    if (command == "png") {
        long index = 0;
        std::vector<std::string> files;
        for (size_t i = 0; i < args.size(); i++) {
            if (args[i] == "--index" && i + 1 < args.size()) {
                char *end;
                index = strtol(args[++i].c_str(), &end, 10);
                if (*end || index < 0)
                    bad_arguments("png: --index takes a number from 0");
            } else if (args[i].rfind("--", 0) == 0) {
                bad_arguments("png: unknown option %s", args[i].c_str());
            } else {
                files.push_back(args[i]);
            }
        }
        if (files.size() != 2)
            bad_arguments("png takes a pixelmap file and a PNG file");
        return to_png(files[0].c_str(), files[1].c_str(), index);
    }
    if (command == "pix") {
        pix_options opt;
        std::vector<std::string> files;
        for (size_t i = 0; i < args.size(); i++) {
            const std::string &a = args[i];
            bool has_value = i + 1 < args.size();
            if (a == "--type" && has_value) {
                opt.type = PixelTypeByName(args[++i]);
                if (opt.type < 0)
                    bad_arguments("pix: unknown pixel type %s", args[i].c_str());
            } else if (a == "--mips") {
                opt.mips = true;
            } else if (a == "--text") {
                opt.text = true;
            } else if (a == "--cells" && has_value) {
                if (!two_numbers(args[++i], 'x', &opt.cell_w, &opt.cell_h) || opt.cell_w < 1 || opt.cell_h < 1)
                    bad_arguments("pix: --cells takes WxH, such as 8x16");
            } else if (a == "--names" && has_value) {
                opt.names = split(args[++i], ',');
            } else if (a == "--origin" && has_value) {
                if (!two_numbers(args[++i], ',', &opt.origin_x, &opt.origin_y))
                    bad_arguments("pix: --origin takes X,Y, such as -4,8");
            } else if (a.rfind("--", 0) == 0) {
                bad_arguments("pix: unknown option or missing value: %s", a.c_str());
            } else {
                files.push_back(a);
            }
        }
        if (files.size() < 2)
            bad_arguments("pix takes an output file and at least one image");
        std::vector<std::string> images(files.begin() + 1, files.end());
        return to_pix(files[0].c_str(), images, opt);
    }
    bool handled;
    int status = SceneCommand(command, args, &handled);
    if (handled)
        return status;
    bad_arguments("unknown command %s", command.c_str());
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    if (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "help") == 0) {
        usage(stdout);
        return 0;
    }
    VxDiagHandlerSet(&tool_diag);
    if (VxCoreBegin() != 0)
        fail("cannot start the library");
    int result = run(argc, argv);
    VxCoreEnd();
    return result;
}
