// Node tree: world matrices, re-parenting, the segment test, centring, the
// node keywords and their failures.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/allocate.h"
#include "foundation/keyword_object.h"
#include "geometry/matrix4.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

using fixtures::FakeNode;

namespace {

// Builds small node trees in a fresh scene per test and checks them mostly through world matrices.
// The tests create groups and fake box nodes, link them by name, then change, delete, copy, write
// or read a node and look at its parent, child counts and local transform. World placement is
// compared element by element within an absolute tolerance, while local values are often compared
// exactly, because several tests must tell an untouched local transform from one rebuilt as a bare
// matrix. Order matters in the set-up: a transform set before linking is world placement that the
// link preserves, one set afterwards is relative to the new parent.
void expectMatrixNear(const Matrix4& a, const Matrix4& b, double tolerance = 1e-9)
{
    // EXPECT rather than ASSERT lets the loop run on, so one failure lists each element that
    // differs.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// The cube is in the node's own space, from -half to half on each axis. The node takes part in
// name lookups under the given name, so names within one test have to differ.
FakeNode* makeBox(SceneX* scene, const char* name, double half = 1.0)
{
    FakeNode* n = new FakeNode(scene, "ObjectP", kKindObject, name);
    n->box = fixtures::cube(half);
    return n;
}

}  // namespace

TEST(WorldMatrix, ComposesLocalWithEveryParentUpToTheRoot)
{
    SceneX scene;
    Group* group = new Group(&scene, "G");
    FakeNode* box = makeBox(&scene, "B");
    ASSERT_EQ(0, box->setParentByName("G"));
    group->localTransform().setTranslate(Vec3(5, 0, 0));
    group->localTransform().setRotate(Vec3(0, 0, 90));
    box->localTransform().setTranslate(Vec3(1, 2, 3));
    box->localTransform().setScale(Vec3(2, 2, 2));

    // The leftmost factor applies first: local, then group, then root. The order shows in the
    // result, since taking the group first would send (1, 0, 0) to (5, 1, 0) and then, scaled by 2
    // and moved, to (11, 4, 3) instead of (3, 3, 3).
    Matrix4 expected = Matrix4::multiply(Matrix4::multiply(box->localTransform().matrix(), group->localTransform().matrix()),
                                         scene.rootNode()->worldMatrix());
    expectMatrixNear(expected, box->worldMatrix());
    // The local point (1, 0, 0): scaled to 2, moved to (3, 2, 3), turned to (-2, 3, 3), moved to (3, 3, 3).
    Vec3 p = box->worldMatrix().transformPoint(Vec3(1, 0, 0));
    EXPECT_NEAR(3.0, p.x, 1e-6);
    EXPECT_NEAR(3.0, p.y, 1e-6);
    EXPECT_NEAR(3.0, p.z, 1e-6);
}

TEST(SetParent, KeepsWorldPlacementAndTouchesLocalOnlyWhenNeeded)
{
    SceneX scene;
    new Group(&scene, "Plain");
    Group* moved = new Group(&scene, "Moved");
    moved->localTransform().setTranslate(Vec3(10, -4, 2));
    FakeNode* box = makeBox(&scene, "B");
    box->localTransform().setTranslate(Vec3(1, 2, 3));
    box->localTransform().setRotate(Vec3(0, 30, 0));

    // Plain has an identity transform, so the box's local values already give the right world
    // placement and must stay as separate translate, rotate and scale parts.
    ASSERT_EQ(0, box->setParentByName("Plain"));
    EXPECT_FALSE(box->localTransform().isMatrixOnly());
    EXPECT_EQ(Vec3(1, 2, 3), box->localTransform().translate());
    Matrix4 world = box->worldMatrix();

    ASSERT_EQ(0, box->setParentByName("Moved"));
    EXPECT_EQ(moved, box->parent());
    EXPECT_EQ(1, moved->childCount());
    EXPECT_EQ(0, static_cast<Group*>(scene.findGroup("Plain"))->childCount());
    // Moved is displaced, so the local transform has to be recomputed to hold the box still. It
    // then lives on as a matrix without separate parts.
    EXPECT_TRUE(box->localTransform().isMatrixOnly());
    expectMatrixNear(world, box->worldMatrix());
    Vec3 t = box->localTransform().translate();
    // The new local translation is the old world position minus the parent's: (1, 2, 3) - (10, -4,
    // 2) = (-9, 6, 1).
    EXPECT_NEAR(-9.0, t.x, 1e-9);
    EXPECT_NEAR(6.0, t.y, 1e-9);
    EXPECT_NEAR(1.0, t.z, 1e-9);
}

TEST(SetParent, RefusesMissingParentsAndLoops)
{
    SceneX scene;
    Group* outer = new Group(&scene, "Outer");
    Group* inner = new Group(&scene, "Inner");
    ASSERT_EQ(0, inner->setParentByName("Outer"));
    new FakeNode(&scene, "MaterialX", kKindMaterial, "NotANode");

    // A name that cannot be found throws, whereas a loop is refused with -1. Either way the
    // existing links must survive, which the parent and child count checks confirm.
    EXPECT_THROW(inner->setParentByName("Nowhere"), BadAllocation);
    EXPECT_EQ(outer, inner->parent());
    EXPECT_EQ(1, outer->childCount());

    // Inner already hangs below Outer, so this link would close a cycle; the next line tries the
    // shortest cycle, a node under itself.
    EXPECT_EQ(-1, outer->setParentByName("Inner"));
    EXPECT_EQ(-1, outer->setParentByName("Outer"));
    EXPECT_EQ(scene.rootNode(), outer->parent());
    EXPECT_EQ(outer, inner->parent());
}

TEST(IntersectsSegment, SlabTestInNodeSpace)
{
    SceneX scene;
    FakeNode* box = makeBox(&scene, "B");  // local box -1..1 on every axis
    box->localTransform().setTranslate(Vec3(10, 0, 0));

    // End points are in world space, where the box covers x 9..11 and y and z -1..1. Touching a
    // face or an edge counts as a hit, and a segment of zero length is tested as a point.
    struct Case {
        Vec3 p0, p1;
        int expected;
        const char* what;
    } cases[] = {
        {Vec3(0, 0, 0), Vec3(20, 0, 0), 1, "straight through"},
        {Vec3(11, -5, 1), Vec3(11, 5, 1), 1, "along an edge of the box"},
        {Vec3(9, 1, -5), Vec3(9, 1, 5), 1, "lying on a face"},
        {Vec3(0, 0, 0), Vec3(8.5, 0, 0), 0, "stops short"},
        {Vec3(0, 0, 0), Vec3(9, 0, 0), 1, "ends on the face"},
        {Vec3(0, 1.5, 0), Vec3(20, 1.5, 0), 0, "parallel outside the slab"},
        {Vec3(10, 0, 0), Vec3(10, 0, 0), 1, "a point inside"},
        {Vec3(0, 3, 0), Vec3(20, -3.1, 0), 1, "diagonal through the centre region"},
        {Vec3(0, 8, 0), Vec3(20, -2, 0), 0, "diagonal passing above"},
    };
    // The two diagonals differ in y while x is within 9..11: the first runs from 0.255 to -0.355,
    // inside the box, the second from 3.5 to 2.5, above it.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, box->intersectsSegment(c.p0, c.p1)) << c.what;
}

TEST(CenterOriginOnChildren, MovesThePivotNotTheNode)
{
    SceneX scene;
    Group* group = new Group(&scene, "G");
    // With no children there is nothing to centre on, so the call fails and the transform keeps
    // its separate parts.
    EXPECT_EQ(-1, group->centerOriginOnChildren(false));
    EXPECT_FALSE(group->localTransform().isMatrixOnly());

    group->localTransform().setTranslate(Vec3(1, 0, 0));
    FakeNode* a = makeBox(&scene, "A");
    FakeNode* b = makeBox(&scene, "B");
    a->localTransform().setTranslate(Vec3(0, 0, 4));
    b->localTransform().setTranslate(Vec3(4, 2, 4));
    // Linking after the group has moved keeps the boxes at their world positions, (0, 0, 4) and
    // (4, 2, 4), although the group stands at (1, 0, 0).
    a->setParentByName("G");
    b->setParentByName("G");
    Matrix4 before = group->worldMatrix();
    Matrix4 childBefore = b->worldMatrix();

    ASSERT_EQ(0, group->centerOriginOnChildren(true));
    expectMatrixNear(before, group->worldMatrix());
    expectMatrixNear(childBefore, b->worldMatrix());
    Vec3 origin = group->localTransform().origin();
    Vec3 worldOrigin = group->worldMatrix().transformPoint(origin);
    EXPECT_NEAR(2.0, worldOrigin.x, 1e-9);  // children keep their world boxes: x -1..5
    // The boxes together span y -1..3, centre 1. In z they span 3..5, yet the expected pivot is 0
    // and not 4: with true passed, the height of the children does not enter.
    EXPECT_NEAR(1.0, worldOrigin.y, 1e-9);
    EXPECT_NEAR(0.0, worldOrigin.z, 1e-9);
}

TEST(NodeDestruction, HandsChildrenToTheParentInPlace)
{
    SceneX scene;
    Group* outer = new Group(&scene, "Outer");
    outer->localTransform().setTranslate(Vec3(0, 3, 0));
    Group* middle = new Group(&scene, "Middle");
    middle->localTransform().setTranslate(Vec3(7, 0, 0));
    middle->setParentByName("Outer");
    FakeNode* box = makeBox(&scene, "B");
    box->setParentByName("Middle");
    Matrix4 world = box->worldMatrix();

    // The box must move up to Outer with its world matrix unchanged, even though Middle's own
    // offset drops out of the chain. Outer's count stays 1 because the box takes the place Middle
    // gives up.
    delete middle;
    EXPECT_EQ(outer, box->parent());
    EXPECT_EQ(1, outer->childCount());
    EXPECT_EQ(box, outer->child(0));
    expectMatrixNear(world, box->worldMatrix());
    EXPECT_EQ(nullptr, scene.findGroup("Middle"));
}

TEST(NodeCopies, StartUnderRootWithTheSourcesTransform)
{
    SceneX scene;
    new Group(&scene, "Holder");
    Group* source = new Group(&scene, "Source");
    source->setParentByName("Holder");
    source->localTransform().setTranslate(Vec3(4, 5, 6));
    source->setFlags(true, TransformNode::kDisabled);

    // The third argument is the node to copy from. Local values and the disabled flag come across,
    // but the parent does not: the source is under Holder, the copy under root.
    Group* copy = new Group(&scene, "Copy", source);
    EXPECT_EQ(scene.rootNode(), copy->parent());
    EXPECT_EQ(Vec3(4, 5, 6), copy->localTransform().translate());
    EXPECT_FALSE(copy->isEnabled());
}

TEST(NodeKeywords, GroupRoundTripsThroughText)
{
    SceneX first;
    Group* parent = new Group(&first, "Holder");
    Group* g = new Group(&first, "Arm \"left\"");
    g->localTransform().setTranslate(Vec3(1.5, -2, 3));
    g->localTransform().setRotate(Vec3(10, 20, 30));
    g->localTransform().setScale(Vec3(2, 3, 4));
    g->localTransform().setOrigin(Vec3(0.25, 0, -1));
    g->setFlags(true, TransformNode::kDisabled);
    // Holder is an identity group, so linking leaves translate, rotate, scale and origin as
    // separate values that can be written and compared one by one.
    g->setParentByName("Holder");
    (void)parent;

    std::string text = fixtures::writeText(g, "group.txt", [&](SceneStream& s) { g->writeObject(s); });
    EXPECT_NE(std::string::npos, text.find("  name \"Arm \\\"left\\\"\"\n\n  enabled 0\n\n  translate 1.500000 -2.000000 3.000000\n"));
    EXPECT_NE(std::string::npos, text.find("  parent \"Holder\"\n"));

    SceneX second;
    // The parent keyword looks its group up by name in the scene being read into, so a Holder must
    // exist there before the body is read.
    new Group(&second, "Holder");
    Group* read = new Group(&second, "fresh");
    // The block's begin line is the factory's; feed the body from the name line on.
    std::string body = text.substr(text.find("name"));
    ASSERT_EQ(0, fixtures::readText(read, body, "group_in.txt"));
    EXPECT_STREQ("Arm _left_", read->name());  // names are cleaned when set
    EXPECT_FALSE(read->isEnabled());
    EXPECT_EQ(Vec3(1.5, -2, 3), read->localTransform().translate());
    EXPECT_EQ(Vec3(10, 20, 30), read->localTransform().rotate());
    EXPECT_EQ(Vec3(2, 3, 4), read->localTransform().scale());
    EXPECT_EQ(Vec3(0.25, 0, -1), read->localTransform().origin());
    EXPECT_EQ(second.findGroup("Holder"), read->parent());
}

TEST(NodeKeywords, UnknownParentFailsAndLeavesTheNode)
{
    SceneX scene;
    Group* home = new Group(&scene, "Home");
    Group* g = new Group(&scene, "G");
    g->setParentByName("Home");
    g->localTransform().setTranslate(Vec3(1, 2, 3));

    EXPECT_EQ(-1, fixtures::readText(g, "parent \"Nowhere\" end Group", "parent_bad.txt"));
    EXPECT_NE(std::string::npos, std::string(sceneMessage()).find("Error processing scene command <<parent>> for class <<Group>>"));
    EXPECT_EQ(home, g->parent());
    EXPECT_EQ(1, home->childCount());
    EXPECT_EQ(Vec3(1, 2, 3), g->localTransform().translate());
    // The failed lookup must not leave the unknown name behind in the registry.
    EXPECT_FALSE(scene.nameRegistry().contains("Nowhere"));

    // The parent keyword moves the node without changing its local values.
    home->localTransform().setTranslate(Vec3(50, 0, 0));
    // Unlike setParentByName, the keyword lets the world position jump: local (1, 2, 3) under Home
    // at x = 50 is world (51, 2, 3), and under root it becomes (1, 2, 3).
    EXPECT_EQ(0, fixtures::readText(g, "parent root enabled off end Group", "parent_ok.txt"));
    EXPECT_EQ(scene.rootNode(), g->parent());
    EXPECT_EQ(0, home->childCount());
    EXPECT_FALSE(g->localTransform().isMatrixOnly());
    EXPECT_FALSE(g->isEnabled());
}

TEST(NodeKeywords, RootNameRenamesTheScene)
{
    SceneX scene("first");
    TransformNode* root = scene.rootNode();
    int32_t depth = 0;
    // On the root node the name keyword goes to the scene, and the node itself stays "root". The
    // keywords after it still apply to the node, as the translation shows.
    fixtures::readText(root, "name \"second\" translate 1 2 3", "root.txt", &depth);
    EXPECT_STREQ("second", scene.sceneName());
    EXPECT_STREQ("root", root->name());
    EXPECT_EQ(Vec3(1, 2, 3), root->localTransform().translate());
}
