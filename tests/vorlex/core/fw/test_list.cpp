#include <string.h>

#include <vector>

#include "tests/support/test_support.h"
#include "vorlex/core/fw/vxfw.h"

namespace {

struct Item {
    vx_node node;
    char name;
};

std::vector<char> walk(vx_list &list)
{
    std::vector<char> out;
    for (vx_node *n = list.head; n->next; n = n->next)
        out.push_back(((Item *)n)->name);
    return out;
}

TEST(List, HeadAndTailInsertionAndRemoval)
{
    vx_list list;
    VxNewList(&list);
    EXPECT_TRUE(VxListIsEmpty(&list));
    EXPECT_EQ(VxRemHead(&list), nullptr);
    EXPECT_EQ(VxRemTail(&list), nullptr);
    EXPECT_TRUE(VxListIsEmpty(&list));

    Item a{{}, 'a'}, b{{}, 'b'}, c{{}, 'c'}, d{{}, 'd'};
    VxAddHead(&list, &a.node);
    VxAddHead(&list, &b.node);
    VxAddHead(&list, &c.node);
    EXPECT_EQ(walk(list), (std::vector<char>{'c', 'b', 'a'}));

    VxAddTail(&list, &d.node);
    VxInsert(&list, &c.node, &(new Item{{}, 'x'})->node);
    EXPECT_EQ(walk(list), (std::vector<char>{'c', 'x', 'b', 'a', 'd'}));

    Item *x = (Item *)list.head->next;
    VxRemove(&x->node);
    delete x;
    EXPECT_EQ((Item *)VxRemTail(&list), &d);
    EXPECT_EQ((Item *)VxRemHead(&list), &c);
    EXPECT_EQ(walk(list), (std::vector<char>{'b', 'a'}));
    VxRemHead(&list);
    VxRemHead(&list);
    EXPECT_TRUE(VxListIsEmpty(&list));
}

struct SItem {
    vx_simple_node node;
    int v;
};

TEST(List, SimpleListLinksAndUnlinks)
{
    vx_simple_list list;
    VxSimpleNewList(&list);
    EXPECT_EQ(VxSimpleRemHead(&list), nullptr);
    SItem a{{}, 1}, b{{}, 2}, c{{}, 3};
    VxSimpleAddHead(&list, &a.node);
    VxSimpleAddHead(&list, &b.node);
    VxSimpleInsert(&list, &b.node, &c.node); /* b c a */
    std::vector<int> seen;
    for (vx_simple_node *n = list.head; n; n = n->next)
        seen.push_back(((SItem *)n)->v);
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 1}));

    VxSimpleRemove(&c.node);
    EXPECT_EQ(c.node.next, nullptr);
    EXPECT_EQ(c.node.prev, nullptr);
    EXPECT_EQ((SItem *)VxSimpleRemHead(&list), &b);
    EXPECT_EQ(a.node.prev, &list.head);
    EXPECT_EQ((SItem *)VxSimpleRemHead(&list), &a);
    EXPECT_EQ(list.head, nullptr);
}

TEST(Swap, ScalarsAndBlocks)
{
    EXPECT_EQ(VxSwap32(0x11223344u), 0x44332211u);
    EXPECT_EQ(VxSwap16(0x1122), 0x2211);
    float f = 1.0f, g = VxSwapFloat(f);
    uint32_t bits;
    memcpy(&bits, &g, 4);
    EXPECT_EQ(bits, 0x0000803Fu);
    EXPECT_EQ(VxSwapFloat(g), 1.0f);

    struct Case {
        int size;
        std::vector<uint8_t> in, out;
    } cases[] = {
        {1, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {2, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {3, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {6, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {8, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (auto &c : cases) {
        auto bytes = c.in;
        EXPECT_EQ(VxSwapBlock(bytes.data(), (int)(bytes.size() / c.size), c.size), bytes.data());
        EXPECT_EQ(bytes, c.out) << "size " << c.size;
    }
    std::vector<uint8_t> bytes{1, 2};
    VxSwapBlock(bytes.data(), 0, 2);
    VxSwapBlock(bytes.data(), -1, 2);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
}

int compare_ints(const void *a, const void *b)
{
    return *(const int *)a - *(const int *)b;
}

TEST(Sort, SortAndSearch)
{
    int v[] = {5, 3, 9, 1, 7};
    VxQsort(v, 5, sizeof(int), compare_ints);
    EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{1, 3, 5, 7, 9}));
    int key = 7;
    EXPECT_EQ(VxBSearch(&key, v, 5, sizeof(int), compare_ints), &v[3]);
    key = 4;
    EXPECT_EQ(VxBSearch(&key, v, 5, sizeof(int), compare_ints), nullptr);
}

class Exceptions : public VxLibraryTest {};

TEST_F(Exceptions, ThrowReturnsToTheBeginSiteWithTypeAndValue)
{
    static int marker;
    volatile int passes = 0;
    int type = VX_EXCEPTION_TRY();
    passes = passes + 1;
    if (type == 0) {
        EXPECT_NE(_VxExceptionResource(), nullptr);
        _VxExceptionThrow(42, &marker);
    }
    void *value = nullptr;
    EXPECT_EQ(_VxExceptionValueFetch(type, &value), 42);
    EXPECT_EQ(value, &marker);
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(_VxExceptionResource(), nullptr); /* the frame was popped by the throw */

    VX_EXCEPTION_TRY();
    _VxExceptionEnd();
    EXPECT_EQ(_VxExceptionResource(), nullptr);
}

TEST_F(Exceptions, ThrowOrEndWithoutFrameFails)
{
    try {
        _VxExceptionThrow(7, nullptr);
        FAIL();
    } catch (const VxDiagFailure &e) {
        EXPECT_STREQ(e.what(), "Failure: Unhandled exception: 7");
    }
    EXPECT_THROW(_VxExceptionEnd(), VxDiagFailure);
}

TEST(Runtime, WrappersForward)
{
    char buf[16];
    VxStrCpy(buf, "ab");
    VxStrCat(buf, "C");
    EXPECT_STREQ(buf, "abC");
    EXPECT_EQ(VxStrICmp("ABC", "abc"), 0);
    EXPECT_EQ(VxStrNICmp("ABx", "aby", 2), 0);
    EXPECT_EQ(VxStrLen(buf), 3u);
    EXPECT_EQ(VxStrRChr("a.b.c", '.'), strrchr("a.b.c", '.'));
    EXPECT_FLOAT_EQ(VxStrToF("2.5", nullptr), 2.5f);
    EXPECT_EQ(VxStrToL("-12", nullptr, 10), -12);
    EXPECT_EQ(VxStrToUL("ff", nullptr, 16), 255u);
}

} // namespace
