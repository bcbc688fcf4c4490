#include <SDL.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxdev.h"
#include "vorlex/core/fw/vxfw.h"
#include "vorlex/core/fw/vximage.h"
#include "vorlex/core/fw/vxobject.h"
#include "vorlex/core/fw/vxres.h"
#include "vorlex/core/fw/vxsysconf.h"
#include "vorlex/core/fw/vxtoken.h"
#include "vorlex/core/fw/vxtv.h"

namespace {

/* ---- a kind of object, declared as any kind is: facilities, screens and destinations ---- */

struct Thing;
struct ThingDispatch {
    VX_OBJECT_METHODS(Thing)
    VX_OBJECT_CONTAINER_METHODS(Thing)
    vx_error (*validSource)(Thing *self, vx_boolean *bp, vx_object *h);
    vx_error (*pixelmapNew)(Thing *self, struct vx_pixelmap **ppmap, vx_token_value *tv);
    vx_error (*clutNew)(Thing *self, vx_object **pclut, vx_token_value *tv);
};
static_assert(sizeof(ThingDispatch) == sizeof(vx_output_facility_dispatch), "an output facility's layout");
static_assert(offsetof(ThingDispatch, pixelmapNew) == offsetof(vx_output_facility_dispatch, pixelmapNew), "");
static_assert(offsetof(ThingDispatch, queryAllSize) == offsetof(vx_object_dispatch, queryAllSize), "");

struct Thing {
    const ThingDispatch *dispatch;
    const char *identifier;
    vx_token cls;
    vx_int32 width;
    vx_int32 height;
    vx_boolean alternative;
    vx_object *renderer;   /* RENDERER_FACILITY_O */
    vx_object *output;     /* OUTPUT_FACILITY_O */
    vx_object **renderers; /* RENDERER_FACILITY_OL */
};

int thing_frees;
vx_tv_template *thing_template;
std::vector<vx_token_value> last_request;
int marker;

vx_tv_template_entry thing_entries[] = {
    {VXT_IDENTIFIER_CSTR, nullptr, offsetof(Thing, identifier), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
    {VXT_WIDTH_I32, nullptr, offsetof(Thing, width), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
    {VXT_HEIGHT_I32, nullptr, offsetof(Thing, height), VX_TV_QUERY | VX_TV_ALL, VX_TVC_DIRECT, 0, 0},
    {VXT_ALTERNATIVE_TO_DEFAULT_B, nullptr, offsetof(Thing, alternative), VX_TV_QUERY, VX_TVC_DIRECT, 0, 0},
    {VXT_RENDERER_FACILITY_O, nullptr, offsetof(Thing, renderer), VX_TV_QUERY, VX_TVC_DIRECT, 0, 0},
    {VXT_OUTPUT_FACILITY_O, nullptr, offsetof(Thing, output), VX_TV_QUERY, VX_TVC_DIRECT, 0, 0},
    {VXT_RENDERER_FACILITY_OL, nullptr, offsetof(Thing, renderers), VX_TV_QUERY, VX_TVC_DIRECT, 0, 0},
    /* Constants every thing answers, for the variadic begin. */
    {0, "DEV_SMALL_I8", 0, VX_TV_QUERY, VX_TVC_CONSTANT, -3, 0},
    {0, "DEV_WORD_U16", 0, VX_TV_QUERY, VX_TVC_CONSTANT, 60000, 0},
    {0, "DEV_RATIO_F", 0, VX_TV_QUERY, VX_TVC_CONSTANT, 0x3fc00000 /* 1.5f */, 0},
    {0, "DEV_BIG_I64", 0, VX_TV_QUERY, VX_TVC_CONSTANT, -5000000000LL, 0},
    {0, "DEV_TURN_A", 0, VX_TV_QUERY, VX_TVC_CONSTANT, 0x4000, 0},
    {0, "DEV_WINDOW_P", 0, VX_TV_QUERY, VX_TVC_CONSTANT, (vx_intptr)&marker, 0},
};

Thing *make_thing(void *parent, const char *id, vx_token cls, vx_int32 w = 0, vx_int32 h = 0, vx_boolean alt = 0);

void thing_free(Thing *self)
{
    thing_frees++;
    VxResFreeNoCallback(self);
}
const char *thing_identifier(Thing *self)
{
    return self->identifier;
}
vx_token thing_type(Thing *self)
{
    return self->cls;
}
vx_boolean thing_is_type(Thing *self, vx_token t)
{
    return t == self->cls || t == VX_TOKEN_OBJECT;
}
struct vx_device *thing_device(Thing *)
{
    return nullptr;
}
vx_int32 thing_space(Thing *self)
{
    return (vx_int32)VxResSizeTotal(self);
}
vx_tv_template *thing_template_query(Thing *)
{
    return thing_template;
}
vx_object_list *thing_list(Thing *)
{
    return nullptr;
}
vx_error thing_pixelmap_new(Thing *self, struct vx_pixelmap **ppmap, vx_token_value *tv)
{
    last_request.clear();
    for (; tv && tv->t; tv++)
        last_request.push_back(*tv);
    *ppmap = (struct vx_pixelmap *)make_thing(fw.res, self->identifier, VXT_DEVICE_PIXELMAP, self->width,
                                              self->height);
    return 0;
}

const ThingDispatch thing_table = {
    .reserved = {},
    .free = thing_free,
    .identifier = thing_identifier,
    .type = thing_type,
    .isType = thing_is_type,
    .device = thing_device,
    .space = thing_space,
    .templateQuery = thing_template_query,
    VX_OBJECT_QUERY_METHODS(Thing),
    .listQuery = thing_list,
    VX_OBJECT_CONTAINER_LIBRARY_METHODS(Thing),
    .validSource = nullptr,
    .pixelmapNew = thing_pixelmap_new,
    .clutNew = nullptr,
};

Thing *make_thing(void *parent, const char *id, vx_token cls, vx_int32 w, vx_int32 h, vx_boolean alt)
{
    Thing *t = (Thing *)VxResAllocate(parent, sizeof(Thing), VX_MEMORY_OBJECT);
    t->dispatch = &thing_table;
    t->identifier = VxResStrDup(t, id);
    t->cls = cls;
    t->width = w;
    t->height = h;
    t->alternative = alt;
    return t;
}

/* ---- a device kind: a container of things ---- */

struct Dev;
struct DevDispatch {
    VX_OBJECT_METHODS(Dev)
    VX_OBJECT_CONTAINER_METHODS(Dev)
};
static_assert(sizeof(DevDispatch) == sizeof(vx_device_dispatch), "a device's layout");

struct Dev {
    const DevDispatch *dispatch;
    const char *identifier;
    vx_object_list *contents;
};

int dev_frees;

void dev_free(Dev *self)
{
    dev_frees++;
    VxResFreeNoCallback(self); /* its contents go with it */
}
const char *dev_identifier(Dev *self)
{
    return self->identifier;
}
vx_token dev_type(Dev *)
{
    return VXT_DEVICE;
}
vx_boolean dev_is_type(Dev *, vx_token t)
{
    return t == VXT_DEVICE || t == VXT_OBJECT_CONTAINER || t == VX_TOKEN_OBJECT;
}
struct vx_device *dev_device(Dev *self)
{
    return (struct vx_device *)self;
}
vx_int32 dev_space(Dev *self)
{
    return (vx_int32)VxResSizeTotal(self);
}
vx_tv_template *dev_template_query(Dev *)
{
    return nullptr;
}
vx_object_list *dev_list(Dev *self)
{
    return self->contents;
}

const DevDispatch dev_table = {
    .reserved = {},
    .free = dev_free,
    .identifier = dev_identifier,
    .type = dev_type,
    .isType = dev_is_type,
    .device = dev_device,
    .space = dev_space,
    .templateQuery = dev_template_query,
    VX_OBJECT_QUERY_METHODS(Dev),
    .listQuery = dev_list,
    VX_OBJECT_CONTAINER_LIBRARY_METHODS(Dev),
};

/* A device kind that leaves HEIGHT_I32 out of its matches. */
const vx_token *ignore_height(Dev *, vx_token)
{
    static const vx_token ignore[] = {VXT_HEIGHT_I32, 0};
    return ignore;
}
const DevDispatch lenient_dev_table = [] {
    DevDispatch t = dev_table;
    t.tokensMatchInfoQuery = ignore_height;
    return t;
}();

vx_device *dev_begin(const char *arguments)
{
    if (!arguments || strcmp(arguments, "fail") == 0)
        return nullptr;
    Dev *d = (Dev *)VxResAllocate(fw.res, sizeof(Dev), VX_MEMORY_OBJECT);
    d->dispatch = strncmp(arguments, "lenient", 7) == 0 ? &lenient_dev_table : &dev_table;
    d->identifier = VxResStrDup(d, arguments);
    d->contents = VxObjectListAllocate(d);
    return (vx_device *)d;
}

std::vector<CapturedLine> &logged = CapturedLog();

class Devices : public VxLibraryTest {
protected:
    void SetUp() override
    {
        CaptureSdlLog();
        logged.clear();
        VxLibraryTest::SetUp();
        thing_frees = dev_frees = 0;
        last_request.clear();
        thing_template = VxTVTemplateAllocate(fw.res, thing_entries, sizeof thing_entries / sizeof thing_entries[0]);
        VxTokenValueQuery(nullptr, nullptr, 0, 0, nullptr, thing_template); /* creates the DEV_ tokens */
    }
    void TearDown() override
    {
        VxLibraryTest::TearDown();
        ReleaseLogs();
    }
    Dev *add(const char *name)
    {
        vx_device *d = nullptr;
        EXPECT_EQ(VxDevAddStatic(&d, dev_begin, name), 0) << name;
        return (Dev *)d;
    }
    Thing *put(Dev *d, const char *id, vx_token cls, vx_int32 w = 0, vx_int32 h = 0, vx_boolean alt = 0)
    {
        Thing *t = make_thing(d, id, cls, w, h, alt);
        EXPECT_EQ(VxContainerAddFront(d, t), 0);
        return t;
    }
};

std::vector<std::string> names_of(vx_object **objects, vx_int32 n)
{
    std::vector<std::string> out;
    for (vx_int32 i = 0; i < n; i++)
        out.push_back(VxObjectIdentifier(objects[i]));
    return out;
}

vx_token_value tv_pair(vx_token t, vx_uint64 bits)
{
    vx_token_value p;
    p.t = t;
    p.v.u64 = bits;
    return p;
}

TEST_F(Devices, TableGrowsAtTheSeventeenthDevice)
{
    ASSERT_EQ(fw.ndev_slots, 16);
    std::vector<Dev *> devs;
    for (int i = 0; i < 16; i++)
        devs.push_back(add(("dev" + std::to_string(i)).c_str()));
    EXPECT_EQ(fw.ndev_slots, 16);
    Dev *seventeenth = add("dev16");
    EXPECT_EQ(fw.ndev_slots, 32);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(fw.dev_slots[i].device, (vx_device *)devs[i]) << i;
        EXPECT_EQ(fw.dev_slots[i].image, nullptr);
    }
    EXPECT_EQ(fw.dev_slots[16].device, (vx_device *)seventeenth);
    EXPECT_EQ(fw.dev_slots[17].device, nullptr);

    vx_uint32 n = 0;
    EXPECT_EQ(VxDevCount(&n, nullptr), 0);
    EXPECT_EQ(n, 17u);
    EXPECT_EQ(VxDevCount(&n, "DEV1*"), 0);
    EXPECT_EQ(n, 8u);
    vx_device *found = nullptr;
    EXPECT_EQ(VxDevFind(&found, "dev1?"), 0);
    EXPECT_EQ(found, (vx_device *)devs[10]);
    EXPECT_EQ(VxDevFind(&found, "nodev"), VX_ERR_FAIL);
    vx_device *many[4];
    vx_int32 count = 0;
    EXPECT_EQ(VxDevFindMany(many, &count, 4, "dev1*"), VX_ERR_OVERFLOW);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(names_of((vx_object **)many, count), (std::vector<std::string>{"dev1", "dev10", "dev11", "dev12"}));
    EXPECT_EQ(VxDevFindMany(many, &count, 4, "dev2"), 0);
    EXPECT_EQ(count, 1);

    EXPECT_EQ(VxDevRemove((vx_device *)devs[3]), 0);
    EXPECT_EQ(dev_frees, 1); /* once, although its free releases the resource */
    EXPECT_EQ(fw.dev_slots[3].device, nullptr);
    EXPECT_EQ(VxDevRemove((vx_device *)devs[3]), VX_ERR_FAIL);
    Dev *again = add("dev3b");
    EXPECT_EQ(fw.dev_slots[3].device, (vx_device *)again); /* the first free entry */
    vx_device *none = (vx_device *)&marker;
    EXPECT_EQ(VxDevAddStatic(&none, dev_begin, "fail"), VX_ERR_FAIL);
    EXPECT_EQ(none, (vx_device *)&marker);
    EXPECT_EQ(VxDevCheckAdd(&found, "dev5", nullptr), 0);
    EXPECT_EQ(found, (vx_device *)devs[5]);

    ASSERT_EQ(VxCoreEnd(), 0);
    EXPECT_EQ(dev_frees, 1 + 17);
    EXPECT_FALSE(VxCoreIsBegun());
}

TEST_F(Devices, CoreEndWithAnEmptyTable)
{
    vx_device *d = nullptr;
    EXPECT_EQ(VxDevFind(&d, nullptr), VX_ERR_FAIL);
    EXPECT_EQ(d, nullptr);
    vx_uint32 n = 99;
    EXPECT_EQ(VxDevCount(&n, nullptr), 0);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(VxCoreEnd(), 0);
    EXPECT_FALSE(VxCoreIsBegun());
    EXPECT_EQ(fw.active, 0);
    EXPECT_EQ(VxCoreEnd(), VX_ERR_NOT_BEGUN);
    EXPECT_TRUE(logged.empty()) << logged[0].text;
}

TEST_F(Devices, DriversNamedByTheEnvironmentAreNeverLoaded)
{
    setenv("VORLEX_DRIVERS", "softrend; mydrv, w=1 ;;other:arg; VXCORE1", 1);
    VxTestBeginLibrary();
    unsetenv("VORLEX_DRIVERS");
    logged.clear();
    vx_int32 core_refs = _VxCoreImage.ref_count;

    vx_uint32 n = 99;
    EXPECT_EQ(VxDevCount(&n, nullptr), 0);
    EXPECT_EQ(n, 0u);
    std::vector<std::string> refused;
    for (const CapturedLine &captured : logged) {
        const std::string &line = captured.text;
        EXPECT_NE(line.find("refused to load"), std::string::npos) << line;
        size_t q = line.find('"');
        refused.push_back(line.substr(q + 1, line.find('"', q + 1) - q - 1));
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"softrend.VDD", "softrend.DLL", "mydrv.VDD", "mydrv.DLL",
                                                 "other.VDD", "other.DLL"}));
    /* A built-in image has no driver entry: referenced and released again. */
    EXPECT_EQ(_VxCoreImage.ref_count, core_refs);

    /* The list is read once per framework begin. */
    logged.clear();
    vx_device *d;
    EXPECT_EQ(VxDevFind(&d, nullptr), VX_ERR_FAIL);
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(VxCoreEnd(), 0);
    EXPECT_TRUE(logged.empty());
}

TEST_F(Devices, ContainersFindByClassNameAndValues)
{
    Dev *d = add("lenient-dev");
    put(d, "Default-Renderer", VXT_RENDERER_FACILITY);
    Thing *b = put(d, "screen-320", VXT_OUTPUT_FACILITY, 320, 200);
    Thing *c = put(d, "screen-640", VXT_OUTPUT_FACILITY, 640, 480);
    put(d, "Fast-Renderer", VXT_RENDERER_FACILITY, 0, 0, 1);
    put(d, "screen-320b", VXT_OUTPUT_FACILITY, 320, 240);
    Dev *strict = add("strict-dev");
    put(strict, "screen-320", VXT_OUTPUT_FACILITY, 320, 200);

    using V = std::vector<std::string>;
    struct Case {
        Dev *device;
        vx_token type;
        const char *pattern;
        std::vector<vx_token_value> tv; /* empty: no list */
        const char *find;               /* null: none */
        V many;                         /* in list order, newest first */
    } cases[] = {
        {d, VXT_OUTPUT_FACILITY, nullptr, {}, "screen-320", V{"screen-320b", "screen-640", "screen-320"}},
        {d, VXT_OUTPUT_FACILITY, nullptr, {tv_pair(VXT_WIDTH_I32, 320)}, "screen-320", V{"screen-320b", "screen-320"}},
        {d, VXT_OUTPUT_FACILITY, nullptr, {tv_pair(VXT_WIDTH_I32, 640), tv_pair(VXT_HEIGHT_I32, 1)}, "screen-640",
         V{"screen-640"}}, /* this kind leaves the height out */
        {strict, VXT_OUTPUT_FACILITY, nullptr, {tv_pair(VXT_WIDTH_I32, 320), tv_pair(VXT_HEIGHT_I32, 1)}, nullptr,
         V{}},
        {strict, VXT_OUTPUT_FACILITY, nullptr, {tv_pair(VXT_WIDTH_I32, 320), tv_pair(VXT_HEIGHT_I32, 200)},
         "screen-320", V{"screen-320"}},
        {d, 0, "*-Renderer", {}, "Default-Renderer", V{"Fast-Renderer", "Default-Renderer"}},
        {d, VXT_RENDERER_FACILITY, "screen*", {}, nullptr, V{}},
        {d, VX_TOKEN_OBJECT, "SCREEN-6*", {}, "screen-640", V{"screen-640"}},
        {d, VXT_OUTPUT_FACILITY, nullptr, {tv_pair(83 /* HEIGHT_MIN_I32 */, 0)}, nullptr, V{}}, /* nobody answers it */
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        auto &k = cases[i];
        std::vector<vx_token_value> tv = k.tv;
        tv.push_back(tv_pair(0, 0));
        vx_token_value *list = k.tv.empty() ? nullptr : tv.data();
        vx_object *found = nullptr;
        vx_error r = VxContainerFind(k.device, &found, k.type, k.pattern, list);
        if (k.find) {
            ASSERT_EQ(r, 0) << "row " << i;
            EXPECT_STREQ(VxObjectIdentifier(found), k.find) << "row " << i;
        } else {
            EXPECT_EQ(r, VX_ERR_FAIL) << "row " << i;
        }
        vx_object *many[8];
        vx_int32 n = -1;
        EXPECT_EQ(VxContainerFindMany(k.device, many, 8, &n, k.type, k.pattern, list), 0) << "row " << i;
        EXPECT_EQ(names_of(many, n), k.many) << "row " << i;
        vx_uint32 count = 99;
        EXPECT_EQ(VxContainerCount(k.device, &count, k.type, k.pattern, list), 0);
        EXPECT_EQ(count, k.many.size()) << "row " << i;
    }

    vx_object *many[1];
    vx_int32 n = 0;
    EXPECT_EQ(VxContainerFindMany(d, many, 1, &n, VXT_OUTPUT_FACILITY, nullptr, nullptr), VX_ERR_OVERFLOW);
    EXPECT_EQ(n, 3); /* how many matched */
    EXPECT_STREQ(VxObjectIdentifier(many[0]), "screen-320b");

    /* Across devices, in table order. */
    vx_object *across[8];
    EXPECT_EQ(VxDevContainedFindMany(across, 8, &n, VXT_OUTPUT_FACILITY, "screen-320*", nullptr), 0);
    EXPECT_EQ(names_of(across, n), (V{"screen-320b", "screen-320", "screen-320"}));
    EXPECT_EQ(VxDevContainedFindMany(across, 2, &n, VXT_OUTPUT_FACILITY, "screen-320*", nullptr), VX_ERR_OVERFLOW);
    EXPECT_EQ(n, 2);
    vx_uint32 total = 0;
    EXPECT_EQ(VxDevContainedCount(&total, VXT_OUTPUT_FACILITY, nullptr, nullptr), 0);
    EXPECT_EQ(total, 4u);
    vx_object *one = nullptr;
    vx_token_value h200[] = {tv_pair(VXT_HEIGHT_I32, 200), tv_pair(0, 0)};
    EXPECT_EQ(VxDevContainedFind(&one, VXT_OUTPUT_FACILITY, nullptr, h200), 0);
    EXPECT_EQ(one, (vx_object *)b); /* the first device answers first */
    vx_token_value w640[] = {tv_pair(VXT_WIDTH_I32, 640), tv_pair(0, 0)};
    EXPECT_EQ(VxDevContainedFind(&one, VXT_OUTPUT_FACILITY, nullptr, w640), 0);
    EXPECT_EQ(one, (vx_object *)c);
    vx_token_value w1[] = {tv_pair(VXT_WIDTH_I32, 1), tv_pair(0, 0)};
    EXPECT_EQ(VxDevContainedFind(&one, VXT_OUTPUT_FACILITY, nullptr, w1), VX_ERR_FAIL);

    /* Removing. */
    vx_object *front = nullptr;
    EXPECT_EQ(d->dispatch->removeFront(d, &front), 0);
    EXPECT_STREQ(VxObjectIdentifier(front), "screen-320b");
    EXPECT_EQ(VxContainerRemove(d, c), 0);
    EXPECT_EQ(VxContainerRemove(d, c), VX_ERR_FAIL);
    vx_uint32 count = 0;
    VxContainerCount(d, &count, 0, nullptr, nullptr);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(VxObjectContainerFree((vx_object_container *)d, VXT_RENDERER_FACILITY, nullptr, nullptr), 0);
    EXPECT_EQ(thing_frees, 2);
    VxContainerCount(d, &count, 0, nullptr, nullptr);
    EXPECT_EQ(count, 1u);
    Dev *empty = add("empty");
    empty->contents = nullptr;
    EXPECT_EQ(VxContainerAddFront(empty, c), VX_ERR_FAIL);
    EXPECT_EQ(empty->dispatch->removeFront(empty, &front), VX_ERR_FAIL);
    EXPECT_EQ(front, nullptr);
    EXPECT_EQ(VxContainerFind(empty, &front, 0, nullptr, nullptr), VX_ERR_FAIL);
}

TEST_F(Devices, ObjectsAnswerThroughTheirTemplate)
{
    Thing *t = make_thing(fw.res, "screen-640", VXT_OUTPUT_FACILITY, 640, 480);
    vx_int32 w = 0;
    EXPECT_EQ(VxObjectQuery(t, &w, VXT_WIDTH_I32), 0);
    EXPECT_EQ(w, 640);
    const char *id = nullptr;
    EXPECT_EQ(VxObjectQueryBuffer(t, &id, nullptr, 0, VXT_IDENTIFIER_CSTR), 0);
    EXPECT_STREQ(id, "screen-640");
    EXPECT_EQ(VxObjectQuery(t, &w, VXT_PIXEL_TYPE_U8), VX_ERR_UNKNOWN_TOKEN);
    size_t size = 0;
    EXPECT_EQ(VxObjectQueryAllSize(t, &size), 0);
    EXPECT_EQ(size, 16u * 4);
    vx_token_value all[4];
    ASSERT_EQ(VxObjectQueryAll(t, all, sizeof all), 0);
    EXPECT_EQ(all[0].t, (vx_token)VXT_IDENTIFIER_CSTR);
    EXPECT_EQ(all[2].v.i32, 480);
    EXPECT_EQ(all[3].t, 0u);
    vx_token_value some[] = {tv_pair(VXT_HEIGHT_I32, 0), tv_pair(0, 0)};
    vx_int32 n = 0;
    EXPECT_EQ(VxObjectQueryMany(t, some, nullptr, 0, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(some[0].v.i32, 480);
    EXPECT_EQ(VxObjectQueryManySize(t, &size, some), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_GT(t->dispatch->space(t), (vx_int32)sizeof(Thing));
    EXPECT_TRUE(VxObjectIsType(t, VX_TOKEN_OBJECT));
    EXPECT_EQ(VxObjectType(t), (vx_token)VXT_OUTPUT_FACILITY);
    VxResFree(t); /* through the "OBJECT" class: its free method runs once */
    EXPECT_EQ(thing_frees, 1);
}

TEST_F(Devices, BeginsScreensFromSetUpStrings)
{
    Dev *d = add("testdev");
    put(d, "screen-320", VXT_OUTPUT_FACILITY, 320, 200);
    put(d, "screen-640", VXT_OUTPUT_FACILITY, 640, 480);
    put(d, "Default-Renderer", VXT_RENDERER_FACILITY);

    struct Case {
        const char *setup;
        const char *facility; /* null: the begin fails */
    } cases[] = {
        {"testdev,w=640,h=480", "screen-640"},
        {" testdev , w=320", "screen-320"},
        {"TESTDEV,h=200", "screen-320"},
        {"testdev", "screen-320"}, /* the earliest added */
        {"testdev,w=800", nullptr},
        {"*,h=480", "screen-640"},
        {",w=640", "screen-640"},
        {"nodev,w=640", nullptr}, /* missing, and its driver is refused */
    };
    for (auto &c : cases) {
        struct vx_pixelmap *pm = nullptr;
        vx_error r = VxDevBegin(&pm, c.setup);
        if (c.facility) {
            ASSERT_EQ(r, 0) << c.setup;
            EXPECT_STREQ(VxObjectIdentifier(pm), c.facility) << c.setup;
            EXPECT_EQ(VxDevLastBeginQuery(), pm);
        } else {
            EXPECT_EQ(r, VX_ERR_FAIL) << c.setup;
            EXPECT_EQ(pm, nullptr);
        }
    }

    /* Without a set-up string the default device setting decides. */
    struct vx_pixelmap *pm = nullptr;
    EXPECT_EQ(VxDevBegin(&pm, nullptr), VX_ERR_FAIL); /* "DDRAW": no such device */
    VxSystemConfigSetString(VXT_DEFAULT_DEVICE_STR, "testdev,w=640");
    ASSERT_EQ(VxDevBegin(&pm, nullptr), 0);
    EXPECT_STREQ(VxObjectIdentifier(pm), "screen-640");

    /* The caller's pairs replace the parsed ones and go to the facility. */
    vx_token_value given[] = {tv_pair(VXT_HEIGHT_I32, 200), tv_pair(0, 0)};
    ASSERT_EQ(VxDevBeginTV(&pm, "testdev,w=320,h=480", given), 0);
    EXPECT_STREQ(VxObjectIdentifier(pm), "screen-320");
    ASSERT_EQ(last_request.size(), 2u);
    EXPECT_EQ(last_request[0].t, (vx_token)VXT_WIDTH_I32);
    EXPECT_EQ(last_request[1].v.i32, 200);

    std::vector<vx_token_value> too_many;
    for (int i = 0; i < 64; i++)
        too_many.push_back(tv_pair(VxTokenCreate(("DEV_EXTRA_" + std::to_string(i) + "_I32").c_str(), 0), 1));
    too_many.push_back(tv_pair(0, 0));
    EXPECT_THROW(VxDevBeginTV(&pm, "testdev,w=320", too_many.data()), VxDiagFailure);
}

TEST_F(Devices, VariadicBeginReadsEachValueAsItArrives)
{
    Dev *d = add("testdev");
    put(d, "screen-320", VXT_OUTPUT_FACILITY, 320, 200);
    vx_token small = VxTokenFind("DEV_SMALL_I8"), word = VxTokenFind("DEV_WORD_U16"),
             ratio = VxTokenFind("DEV_RATIO_F"), big = VxTokenFind("DEV_BIG_I64"), turn = VxTokenFind("DEV_TURN_A"),
             window = VxTokenFind("DEV_WINDOW_P");
    ASSERT_NE(window, 0u);
    struct vx_pixelmap *pm = nullptr;
    ASSERT_EQ(VxDevBeginVar(&pm, "testdev", small, (vx_int8)-3, VXT_WIDTH_I32, 320, word, (vx_uint16)60000, ratio,
                            1.5f, big, (vx_int64)-5000000000LL, turn, (vx_angle)0x4000, window, (void *)&marker,
                            VXT_HEIGHT_I32, 200, 0),
              0);
    EXPECT_STREQ(VxObjectIdentifier(pm), "screen-320");
    ASSERT_EQ(last_request.size(), 8u);
    EXPECT_EQ(last_request[0].v.u64, 0xFDu); /* the 8-bit value alone */
    EXPECT_EQ(last_request[1].v.u64, 320u);
    EXPECT_EQ(last_request[2].v.u64, 60000u);
    EXPECT_EQ(last_request[3].v.f, 1.5f);
    EXPECT_EQ(last_request[4].v.i64, -5000000000LL);
    EXPECT_EQ(last_request[5].v.u64, 0x4000u);
    EXPECT_EQ(last_request[6].v.p, (void *)&marker);
    EXPECT_EQ(last_request[7].v.i32, 200);

    /* A value that differs from the facility's makes the match fail. */
    EXPECT_EQ(VxDevBeginVar(&pm, "testdev", ratio, 2.5f, 0), VX_ERR_FAIL);
}

TEST_F(Devices, ScreenBeginAndEnd)
{
    Dev *d = add("testdev");
    put(d, "screen-320", VXT_OUTPUT_FACILITY, 320, 200);
    struct vx_pixelmap *pm = VxDevBeginScreen("testdev,w=320");
    ASSERT_NE(pm, nullptr);
    try {
        VxDevBeginScreen("testdev,w=320");
        FAIL() << "a second screen began";
    } catch (const VxDiagFailure &f) {
        EXPECT_NE(std::string(f.what()).find("Device already active"), std::string::npos);
    }
    VxDevEndScreen();
    EXPECT_EQ(thing_frees, 1);
    EXPECT_EQ(VxDevLastBeginQuery(), nullptr);
    VxDevEndScreen(); /* nothing to end */
    try {
        VxDevBeginScreen("testdev,w=1");
        FAIL() << "a screen began without a facility";
    } catch (const VxDiagFailure &f) {
        EXPECT_NE(std::string(f.what()).find("Could not start driver"), std::string::npos);
    }
}

TEST_F(Devices, FacilitySearches)
{
    Dev *d = add("softdev");
    Thing *def = put(d, "Default-Renderer", VXT_RENDERER_FACILITY);
    Thing *fast = put(d, "Fast-Renderer", VXT_RENDERER_FACILITY, 0, 0, 1);
    Thing *slow = put(d, "Slow-Renderer", VXT_RENDERER_FACILITY, 0, 0, 0);
    Thing *flt = put(d, "Default-Renderer-Float", VXT_RENDERER_FACILITY);
    Thing *dest = make_thing(fw.res, "screen", VXT_DEVICE_PIXELMAP);
    Thing *out = make_thing(fw.res, "output", VXT_OUTPUT_FACILITY);

    vx_object *f = nullptr;
    struct {
        Thing *destination;
        vx_token scalar;
        Thing *expected;
    } cases[] = {
        {nullptr, 0, def},
        {nullptr, VX_TOKEN_FLOAT, flt},
        {nullptr, VX_TOKEN_FIXED, def}, /* no fixed renderer: the default one */
        {dest, 0, def},                 /* the destination names none */
    };
    for (auto &c : cases) {
        ASSERT_EQ(VxRendererFacilityFind(&f, (vx_object *)c.destination, c.scalar), 0);
        EXPECT_EQ(f, (vx_object *)c.expected);
    }
    dest->output = (vx_object *)out;
    out->renderer = (vx_object *)slow;
    ASSERT_EQ(VxRendererFacilityFind(&f, (vx_object *)dest, 0), 0);
    EXPECT_EQ(f, (vx_object *)slow); /* through its output facility */
    dest->renderer = (vx_object *)fast;
    ASSERT_EQ(VxRendererFacilityFind(&f, (vx_object *)dest, VX_TOKEN_FLOAT), 0);
    EXPECT_EQ(f, (vx_object *)fast); /* its own */

    vx_object *list[8];
    vx_int32 n = 0;
    ASSERT_EQ(VxRendererFacilityListFind(list, &n, 8, nullptr, 0), 0);
    EXPECT_EQ(names_of(list, n), (std::vector<std::string>{"Default-Renderer", "Fast-Renderer"}));
    ASSERT_EQ(VxRendererFacilityListFind(list, &n, 8, nullptr, VX_TOKEN_FLOAT), 0);
    EXPECT_EQ(names_of(list, n), (std::vector<std::string>{"Default-Renderer-Float", "Fast-Renderer"}));
    EXPECT_EQ(VxRendererFacilityListFind(list, &n, 1, nullptr, 0), VX_ERR_OVERFLOW);
    EXPECT_EQ(n, 1);
    vx_object *own[] = {(vx_object *)slow, (vx_object *)def, nullptr};
    out->renderers = own;
    ASSERT_EQ(VxRendererFacilityListFind(list, &n, 8, (vx_object *)dest, 0), 0);
    EXPECT_EQ(names_of(list, n), (std::vector<std::string>{"Slow-Renderer", "Default-Renderer"}));
    EXPECT_THROW(VxRendererFacilityListFind(nullptr, &n, 8, nullptr, 0), VxDiagFailure);
    EXPECT_THROW(VxPrimitiveLibraryListFind(list, &n, 0, nullptr, 0), VxDiagFailure);

    /* No primitive library anywhere: the software driver is asked for, and refused. */
    logged.clear();
    EXPECT_EQ(VxPrimitiveLibraryFind(&f, nullptr, VX_TOKEN_FIXED), VX_ERR_FAIL);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_NE(logged[0].text.find("softprmx.VDD"), std::string::npos);
    EXPECT_NE(logged[3].text.find("softprim.DLL"), std::string::npos);
}

TEST_F(Devices, GeometryFormatSearches)
{
    vx_token format = VxTokenFind("GEOMETRY_V1_MODEL");
    ASSERT_NE(format, 0u);
    Dev *d = add("softdev");
    Thing *def = put(d, "Default-Format", format);
    Thing *flt = put(d, "Default-Format-Float", format);
    put(d, "Default-Renderer", VXT_RENDERER_FACILITY);

    vx_object *f = nullptr;
    ASSERT_EQ(VxGeometryFormatFind(&f, nullptr, nullptr, VX_TOKEN_FLOAT, format), 0);
    EXPECT_EQ(f, (vx_object *)flt);
    ASSERT_EQ(VxGeometryFormatFind(&f, nullptr, nullptr, VX_TOKEN_FIXED, format), 0);
    EXPECT_EQ(f, (vx_object *)def); /* no fixed format: the default one */

    /* A renderer that holds formats of its own is asked first. */
    Dev *renderer = add("hwdev");
    Thing *own = put(renderer, "Own-Format", format);
    ASSERT_EQ(VxGeometryFormatFind(&f, (vx_object *)renderer, nullptr, VX_TOKEN_FLOAT, format), 0);
    EXPECT_EQ(f, (vx_object *)own);

    /* No format of the class anywhere: the software format images are asked for, and refused. */
    logged.clear();
    EXPECT_EQ(VxGeometryFormatFind(&f, nullptr, nullptr, VX_TOKEN_FIXED, VxTokenFind("GEOMETRY_V1_BUCKETS")),
              VX_ERR_FAIL);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_NE(logged[0].text.find("softfrmx.VDD"), std::string::npos);
    EXPECT_NE(logged[3].text.find("softform.DLL"), std::string::npos);
}

} // namespace
