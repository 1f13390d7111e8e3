#include "scene/transform_node.h"

#include "foundation/allocate.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

TransformNode* asTransformNode(NamedObject* object)
{
    return object ? object->asNode() : nullptr;
}

namespace {

void unionRange(Range& r, const Range& o)
{
    if (o.min < r.min)
        r.min = o.min;
    if (o.max > r.max)
        r.max = o.max;
}

// A node and its ancestors, nearest first. Shallow trees, the usual case,
// stay on the stack: every world matrix request walks one.
class NodeChain {
public:
    size_t size() const { return count_; }
    TransformNode* operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }
    TransformNode* back() const { return (*this)[count_ - 1]; }
    bool contains(TransformNode* n) const
    {
        for (size_t i = 0; i < count_; ++i)
            if ((*this)[i] == n)
                return true;
        return false;
    }
    void push_back(TransformNode* n)
    {
        if (count_ < kInline)
            inline_[count_] = n;
        else
            more_.push_back(n);
        ++count_;
    }

private:
    static const size_t kInline = 16;
    TransformNode* inline_[kInline];
    std::vector<TransformNode*> more_;
    size_t count_ = 0;
};

// Parent names resolve at every use, so a rename can close a loop that no
// re-parenting made; every walk up the tree stops at a node seen before.
void collectChain(TransformNode* start, NodeChain& chain)
{
    std::optional<std::unordered_set<TransformNode*>> seen;  // made only for deep chains
    for (TransformNode* n = start; n; n = n->parent()) {
        if (chain.size() >= 64) {
            if (!seen) {
                seen.emplace();
                for (size_t i = 0; i < chain.size(); ++i)
                    seen->insert(chain[i]);
            }
            if (!seen->insert(n).second)
                break;
        } else if (chain.contains(n)) {
            break;
        }
        chain.push_back(n);
    }
}

}  // namespace

void unionBox(Box3& box, const Box3& other)
{
    unionRange(box.x, other.x);
    unionRange(box.y, other.y);
    unionRange(box.z, other.z);
}

TransformNode::TransformNode(SceneX* scene, int32_t kind, const char* name)
    : NamedObject(scene, kind, name), local_("trs", "xyz")
{
    initNode(kind);
}

TransformNode::TransformNode(SceneX* scene, int32_t kind, const char* name, const TransformNode& source)
    : NamedObject(scene, kind, name), local_(source.local_), flags_(source.flags_)
{
    initNode(kind);
}

TransformNode::TransformNode(SceneX* scene, int32_t kind, const TransformNode& source, int32_t namingMode)
    : NamedObject(scene, kind, source, namingMode), local_(source.local_), flags_(source.flags_)
{
    initNode(kind);
}

void TransformNode::initNode(int32_t kind)
{
    world_ = Matrix4::identity();
    children_.step = 10;
    if (kind != kKindRoot)
        setParentByName("root");
}

TransformNode::~TransformNode()
{
    closeGaps();
    TransformNode* up = parent();
    // A name taken over by a descendant can make the parent name point back
    // into this subtree; the children are then left without a parent.
    if (up && isAncestorOf(up))
        up = nullptr;
    for (int32_t i = children_.count - 1; i >= 0; --i) {
        if (i >= childCount())
            continue;
        TransformNode* c = child(i);
        if (c && up && c->setParent(parent_) == 0)
            continue;
        // No parent to hand the child to (or a broken loop): it is left
        // without one rather than pointing at a node that is going away.
        if (c)
            c->parent_ = NameHandle();
        closeGaps();
        NameHandle gone(children_[i]);
        removeChildName(gone);
    }
    if (up)
        up->removeChildName(nameHandle());
    if (index_)
        scene()->trackChildIndex(this, false);
}

int TransformNode::writeKeywords(SceneStream& stream)
{
    int result = NamedObject::writeKeywords(stream);
    if (writeFormattedLine(stream, "enabled %d\n", isEnabled() ? 1 : 0) != 0)
        result = -1;
    TransformValue copy(local_);
    Vec3 t = copy.translate(), r = copy.rotate(), s = copy.scale(), o = copy.origin();
    if (writeFormattedLine(stream, "translate %lf %lf %lf\n", t.x, t.y, t.z) != 0 ||
        writeFormattedLine(stream, "rotate %lf %lf %lf\n", r.x, r.y, r.z) != 0 ||
        writeFormattedLine(stream, "scale %lf %lf %lf\n", s.x, s.y, s.z) != 0 ||
        writeFormattedLine(stream, "origin %lf %lf %lf\n", o.x, o.y, o.z) != 0)
        result = -1;
    // Escaped like every other name, so that a quote cannot end the string early.
    if (writeQuotedNameLine(stream, "parent", parent_.name()) != 0)
        result = -1;
    return result;
}

void TransformNode::copyTransform(const TransformNode& other)
{
    flags_ = other.flags_;
    local_.assign(other.local_);
}

TransformValue TransformNode::worldTransform()
{
    TransformValue v(local_);
    v.setMatrix(worldMatrix());
    return v;
}

const Matrix4& TransformNode::worldMatrix()
{
    refreshWorldMatrix();
    return world_;
}

namespace {

// The product local x above, or local itself under an unmoved parent.
void composeWorld(Matrix4& out, const Matrix4& local, const Matrix4& above)
{
    static const Matrix4 identity = Matrix4::identity();
    if (std::memcmp(above.m, identity.m, sizeof identity.m) == 0)
        out = local;
    else
        out = Matrix4::multiply(local, above);
}

}  // namespace

Vec3 TransformNode::worldOrigin()
{
    TransformNode* up = parent();
    if (!up)
        return localTransform().matrix().origin();
    // The world matrix would be the local matrix itself: no copies.
    if (up != this && !up->parent() && up->localTransform().isIdentity())
        return localTransform().matrix().origin();
    return worldMatrix().origin();
}

void TransformNode::refreshWorldMatrix()
{
    // The local matrix comes through localTransform, where cameras and lights
    // store their placement. Each world matrix is the local matrix followed
    // by the parent's world matrix.
    TransformNode* up = parent();
    if (!up) {
        world_ = localTransform().matrix();
        return;
    }
    // Most nodes hang directly under the root: no chain to walk.
    TransformNode* upper = up->parent();
    if (!upper && up != this) {
        const TransformValue& above = up->localTransform();
        up->world_ = above.matrix();
        const Matrix4& local = localTransform().matrix();
        world_ = above.isIdentity() ? local : Matrix4::multiply(local, up->world_);
        worldMatrixRefreshed();
        return;
    }
    NodeChain chain;
    collectChain(this, chain);
    TransformNode* top = chain.back();
    top->world_ = top->localTransform().matrix();
    for (size_t i = chain.size() - 1; i-- > 0;) {
        TransformNode* n = chain[i];
        composeWorld(n->world_, n->localTransform().matrix(), chain[i + 1]->world_);
        n->worldMatrixRefreshed();
    }
}

TransformNode* TransformNode::parent() const
{
    return asTransformNode(static_cast<NamedObject*>(parent_.value()));
}

TransformNode* TransformNode::child(int32_t i) const
{
    if (i < 0 || i >= childCount())
        return nullptr;
    // Before the first gap a slot is already the child's position.
    if (gaps_ > 0 && i >= firstGap_)
        closeGaps();
    return asTransformNode(static_cast<NamedObject*>(children_[i].value()));
}

bool TransformNode::isAncestorOf(const TransformNode* node) const
{
    NodeChain chain;
    collectChain(const_cast<TransformNode*>(node), chain);
    return chain.contains(const_cast<TransformNode*>(this));
}

int TransformNode::setParent(const NameHandle& h)
{
    TransformNode* newParent = asTransformNode(static_cast<NamedObject*>(h.value()));
    if (!newParent)
        throwBadAllocation();
    if (isAncestorOf(newParent))
        return -1;
    TransformNode* old = parent();
    if (!old) {
        newParent->addChildName(nameHandle());
        parent_ = h;
        return 0;
    }
    Matrix4 w = worldMatrix();
    old->removeChildName(nameHandle());
    newParent->addChildName(nameHandle());
    parent_ = h;
    Matrix4 l = Matrix4::multiply(w, newParent->worldMatrix().inverse());
    const Matrix4& current = local_.matrix();
    Vec3 shift = current.origin() - l.origin();
    if (Matrix4::rotationDifference(current, l) > 0.0001 || shift.length() > 0.001)
        local_.setMatrix(l);
    return 0;
}

int TransformNode::setParentByName(const char* name)
{
    NameHandle h(scene()->nameRegistry(), name);
    return setParent(h);
}

int TransformNode::moveUnder(const char* parentName)
{
    NameHandle h(scene()->nameRegistry(), parentName);
    TransformNode* newParent = asTransformNode(static_cast<NamedObject*>(h.value()));
    if (!newParent || isAncestorOf(newParent))
        return -1;
    if (TransformNode* old = parent())
        old->removeChildName(nameHandle());
    newParent->addChildName(nameHandle());
    parent_ = h;
    return 0;
}

// ---- Children by name -----------------------------------------------------

namespace {

// Lists longer than this find their children's names through an index.
const int32_t kIndexedFrom = 32;

}  // namespace

// Each child name entry to the slots that hold it, ascending, in one flat
// table of linear probing (a power of two of places, at most half of them
// used): a child that joins or leaves takes or frees no block of its own,
// and a look-up reads one place or a few next to it. A name held by more
// than one slot (a child whose name another object took over) keeps its
// further slots aside.
class TransformNode::ChildIndex {
public:
    explicit ChildIndex(uint64_t renameCount) : synced(renameCount) {}

    // The registry's rename count that the keys follow.
    uint64_t synced;

    // slot is above every slot already held.
    void add(RegEntry* key, int32_t slot)
    {
        if (!key)
            return;
        if (2 * (used_ + 1) > places_.size())
            grow();
        Place& p = places_[placeOf(key)];
        if (!p.key) {
            p = Place{key, slot, -1};
            ++used_;
            return;
        }
        if (p.more < 0) {
            p.more = int32_t(more_.size());
            more_.emplace_back();
        }
        more_[size_t(p.more)].push_back(slot);
    }

    int32_t first(RegEntry* key) const
    {
        if (!key || places_.empty())
            return -1;
        const Place& p = places_[placeOf(key)];
        return p.key ? p.first : -1;
    }

    void remove(RegEntry* key, int32_t slot)
    {
        if (!key || places_.empty())
            return;
        const size_t at = placeOf(key);
        Place& p = places_[at];
        if (!p.key)
            return;
        std::vector<int32_t>* more = p.more >= 0 ? &more_[size_t(p.more)] : nullptr;
        if (p.first == slot) {
            if (!more || more->empty()) {
                erase(at);
                return;
            }
            p.first = more->front();
            more->erase(more->begin());
        } else if (more) {
            auto found = std::find(more->begin(), more->end(), slot);
            if (found != more->end())
                more->erase(found);
        }
    }

    // key's slot from is now slot to; its slots keep their order.
    void move(RegEntry* key, int32_t from, int32_t to)
    {
        if (!key || places_.empty())
            return;
        Place& p = places_[placeOf(key)];
        if (!p.key)
            return;
        if (p.first == from) {
            p.first = to;
        } else if (p.more >= 0) {
            for (int32_t& slot : more_[size_t(p.more)])
                if (slot == from) {
                    slot = to;
                    return;
                }
        }
    }

    // The slots of from now read as to.
    void rekey(RegEntry* from, RegEntry* to)
    {
        if (from == to || !from || places_.empty())
            return;
        const size_t at = placeOf(from);
        if (!places_[at].key)
            return;
        std::vector<int32_t> merged = take(at);
        if (to && !places_.empty()) {
            const size_t other = placeOf(to);
            if (places_[other].key) {
                std::vector<int32_t> theirs = take(other);
                std::vector<int32_t> both;
                std::merge(merged.begin(), merged.end(), theirs.begin(), theirs.end(), std::back_inserter(both));
                merged.swap(both);
            }
        }
        for (int32_t slot : merged)
            add(to, slot);
    }

    // Empties the table, keeping its block.
    void clear()
    {
        std::fill(places_.begin(), places_.end(), Place{});
        used_ = 0;
        more_.clear();
    }

private:
    struct Place {
        RegEntry* key = nullptr;  // null: free
        int32_t first = -1;
        int32_t more = -1;  // index into more_, or -1
    };

    size_t homeOf(const RegEntry* key) const
    {
        // Fibonacci hashing of the address; the table's size is a power of two.
        const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4) * 0x9E3779B97F4A7C15ull;
        return size_t(h >> 32) & (places_.size() - 1);
    }

    // The place that holds key, or the free place where it would go.
    size_t placeOf(const RegEntry* key) const
    {
        const size_t mask = places_.size() - 1;
        size_t at = homeOf(key);
        while (places_[at].key && places_[at].key != key)
            at = (at + 1) & mask;
        return at;
    }

    void grow()
    {
        std::vector<Place> old(places_.empty() ? 64 : places_.size() * 2);
        old.swap(places_);
        for (const Place& p : old)
            if (p.key)
                places_[placeOf(p.key)] = p;
    }

    // Frees a place, moving back the places after it that its being taken
    // had pushed on, so that every key stays reachable from its home.
    void erase(size_t hole)
    {
        const size_t mask = places_.size() - 1;
        for (size_t j = (hole + 1) & mask; places_[j].key; j = (j + 1) & mask) {
            const size_t home = homeOf(places_[j].key);
            const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (!stays) {
                places_[hole] = places_[j];
                hole = j;
            }
        }
        places_[hole] = Place{};
        --used_;
    }

    std::vector<int32_t> take(size_t at)
    {
        std::vector<int32_t> all{places_[at].first};
        if (places_[at].more >= 0) {
            std::vector<int32_t>& more = more_[size_t(places_[at].more)];
            all.insert(all.end(), more.begin(), more.end());
            more.clear();
        }
        erase(at);
        return all;
    }

    std::vector<Place> places_;  // empty or a power of two
    size_t used_ = 0;
    std::vector<std::vector<int32_t>> more_;
};

void TransformNode::addChildName(const NameHandle& h)
{
    const int32_t slot = children_.append(h);
    if (index_) {
        index_->add(children_[slot].entry, slot);
    } else if (childCount() > kIndexedFrom) {
        index_ = std::make_unique<ChildIndex>(0);
        reindexChildren();
        scene()->trackChildIndex(this, true);
    }
}

void TransformNode::removeChildName(const NameHandle& h)
{
    int32_t slot = findChildSlot(h);
    if (slot >= 0)
        removeChildSlot(slot);
}

int32_t TransformNode::findChildSlot(const NameHandle& h) const
{
    if (!h.registry)
        return -1;
    RegEntry* wanted = h.resolve();
    Registry& names = scene()->nameRegistry();
    if (index_ && h.registry == &names) {
        // A rename the scene did not pass on: every child name read again.
        if (index_->synced != names.renameCount())
            reindexChildren();
        return index_->first(wanted);
    }
    for (int32_t i = 0; i < children_.count; ++i)
        if (children_[i].registry == h.registry && children_[i].resolve() == wanted)
            return i;
    return -1;
}

void TransformNode::removeChildSlot(int32_t slot)
{
    if (index_)
        index_->remove(children_[slot].resolve(), slot);
    if (slot < children_.count - 1) {
        children_[slot].clear();
        if (gaps_ == 0 || slot < firstGap_)
            firstGap_ = slot;
        ++gaps_;
        return;
    }
    children_[slot] = NameHandle();
    --children_.count;
    while (children_.count > 0 && children_[children_.count - 1].isClear()) {
        children_[children_.count - 1] = NameHandle();
        --children_.count;
        --gaps_;
    }
}

void TransformNode::closeGaps() const
{
    if (gaps_ == 0)
        return;
    // An index that followed every rename moves the slots it holds; else it
    // is made again.
    const bool follow = index_ && index_->synced == scene()->nameRegistry().renameCount();
    int32_t kept = firstGap_;
    for (int32_t i = firstGap_; i < children_.count; ++i) {
        if (children_[i].isClear())
            continue;
        if (kept != i) {
            // Moved without counting references again: the handles trade places.
            std::swap(children_[kept].registry, children_[i].registry);
            std::swap(children_[kept].entry, children_[i].entry);
            if (follow)
                index_->move(children_[kept].resolve(), i, kept);
        }
        ++kept;
    }
    for (int32_t i = kept; i < children_.count; ++i)
        children_[i] = NameHandle();
    children_.count = kept;
    gaps_ = 0;
    if (index_ && !follow)
        reindexChildren();
}

void TransformNode::reindexChildren() const
{
    index_->clear();
    for (int32_t i = 0; i < children_.count; ++i)
        if (!children_[i].isClear())
            index_->add(children_[i].resolve(), i);
    index_->synced = scene()->nameRegistry().renameCount();
}

void TransformNode::childEntryRenamed(RegEntry* from, RegEntry* to, uint64_t renameCount)
{
    if (!index_)
        return;
    const bool followed = index_->synced + 1 == renameCount;
    index_->rekey(from, to);
    if (followed)
        index_->synced = renameCount;
}

void TransformNode::setFlags(bool on, int32_t bits)
{
    if (on)
        flags_ |= bits;
    else
        flags_ &= ~bits;
}

bool TransformNode::isSelected() const
{
    return scene()->holdsSelected(this);
}

bool TransformNode::isFirstSelected() const
{
    SceneX* s = scene();
    return s->selectionCount() > 0 && s->selected(0) == this;
}

int segmentCrossesBox(const Vec3& p0, const Vec3& p1, const Box3& box)
{
    const double start[3] = {p0.x, p0.y, p0.z};
    const double end[3] = {p1.x, p1.y, p1.z};
    const Range* ranges[3] = {&box.x, &box.y, &box.z};
    double tNear = 0.0, tFar = 1.0;
    for (int a = 0; a < 3; ++a) {
        double d = end[a] - start[a];
        const Range& r = *ranges[a];
        if (d != 0.0) {
            double t1 = (r.min - start[a]) / d;
            double t2 = (r.max - start[a]) / d;
            t1 = std::fmax(-1e20, std::fmin(1e20, t1));
            t2 = std::fmax(-1e20, std::fmin(1e20, t2));
            tNear = std::fmax(tNear, std::fmin(t1, t2));
            tFar = std::fmin(tFar, std::fmax(t1, t2));
            if (tNear > tFar)
                return 0;
        } else if (start[a] < r.min || start[a] > r.max) {
            return 0;
        }
    }
    return 1;
}

Box3 transformedBox(const Box3& box, const Matrix4& m)
{
    Box3 out;
    for (int corner = 0; corner < 8; ++corner) {
        Vec3 p((corner & 1) ? box.x.max : box.x.min, (corner & 2) ? box.y.max : box.y.min,
               (corner & 4) ? box.z.max : box.z.min);
        Vec3 q = m.transformPoint(p);
        out.x.include(q.x);
        out.y.include(q.y);
        out.z.include(q.z);
    }
    return out;
}

int TransformNode::intersectsSegment(const Vec3& worldP0, const Vec3& worldP1)
{
    Matrix4 toLocal = worldMatrix().inverse();
    return segmentCrossesBox(toLocal.transformPoint(worldP0), toLocal.transformPoint(worldP1), localBounds(0));
}

Box3 TransformNode::localBounds(int /*meshMode*/)
{
    return Box3();
}

Box3 TransformNode::worldBounds()
{
    Box3 local = localBounds(0);
    return transformedBox(local, worldMatrix());
}

int TransformNode::centerOriginOnChildren(bool flatten)
{
    if (childCount() == 0)
        return -1;
    Matrix4 saved = local_.matrix();
    Box3 box;
    for (int32_t i = 0; i < childCount(); ++i) {
        TransformNode* c = child(i);
        if (!c)
            continue;
        unionBox(box, c->worldBounds());
    }
    if (flatten)
        box.z = Range(0.0, 0.0);
    Vec3 centre((box.x.min + box.x.max) * 0.5, (box.y.min + box.y.max) * 0.5, (box.z.min + box.z.max) * 0.5);
    Vec3 local = worldMatrix().inverse().transformPoint(centre);
    local_.setOrigin(local);
    local_.setMatrix(saved);
    return 0;
}

namespace {

TransformNode& node(KeywordObject* object)
{
    return *static_cast<TransformNode*>(object);
}

using VectorSetter = void (TransformValue::*)(const Vec3&);

// translate, rotate, scale and origin: three numbers into the local transform.
template <VectorSetter setter>
int vectorKeyword(SceneStream& stream, KeywordObject* object)
{
    Vec3 v;
    if (stream.readVec3(&v) != 0)
        return -1;
    // The node's own stored value: a camera's placement is not computed into it here.
    (node(object).TransformNode::localTransform().*setter)(v);
    return 0;
}

// A parent that does not exist is a damaged file: the command fails and the
// node keeps its place.
int parentKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    return node(object).moveUnder(token);
}

int enabledKeyword(SceneStream& stream, KeywordObject* object)
{
    int32_t value = 0;
    if (stream.readInt(&value) != 0)
        return -1;
    node(object).setFlags(value == 0, TransformNode::kDisabled);
    return 0;
}

int rootNameKeyword(SceneStream& stream, KeywordObject* object)
{
    char token[256];
    if (stream.readToken(token, sizeof token) != 0)
        return -1;
    node(object).scene()->setSceneName(token);
    return 0;
}

}  // namespace

void TransformNode::registerKeywords()
{
    NamedObject::registerKeywords();
    registerKeyword("translate", vectorKeyword<&TransformValue::setTranslate>);
    registerKeyword("rotate", vectorKeyword<&TransformValue::setRotate>);
    registerKeyword("scale", vectorKeyword<&TransformValue::setScale>);
    registerKeyword("origin", vectorKeyword<&TransformValue::setOrigin>);
    registerKeyword("parent", parentKeyword);
    registerKeyword("enabled", enabledKeyword);
}

Root::Root(SceneX* scene) : TransformNode(scene, kKindRoot, "root")
{
    registerKeywords();
    // In the root's table "name" renames the scene.
    registerKeyword("name", rootNameKeyword);
}

Root::~Root() = default;

Registry* Root::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

Group::Group(SceneX* scene, const char* name) : TransformNode(scene, kKindGroup, name)
{
    registerKeywords();
    registerKeyword("end", endKeywordHandler);
    localTransform().setOrder("trs");
}

Group::Group(SceneX* scene, const char* name, const TransformNode* source)
    : TransformNode(scene, kKindGroup, name, *source)
{
}

Group::~Group() = default;

Registry* Group::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}
