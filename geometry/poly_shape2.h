#pragma once
// PolyShape2: the planar region of the 2D kernel. Any number of closed loops
// (outer contours and holes) over one vertex array, kept as a list of loop
// entries joined by their successors, so that loops can be cut, joined,
// reversed and consumed in place.
//
// Conventions: y is up; after orientation outer loops run counter-clockwise
// and holes clockwise, so the filled side lies left of travel. An entry with
// vertexID -1 is deleted; next -1 means the entry has no successor. Every walk
// stops at a deleted entry or a missing successor and takes at most as many
// steps as there are entries, so no operation reads entry or vertex -1.
//
// Sections, by source file:
//   poly_shape2.cpp   building, the loop walk, orientation, duplicate removal,
//                     LoopPointLists and corner normals
//   region_clip.cpp   clipping and splitting along lines, grid slicing, spikes
//   region_extract.cpp point grid, convex pieces, diagonals, loop hand-out
//   region_union.cpp  union of overlapping loops and its steps

#include <cstdint>
#include <unordered_set>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/cell_grid2.h"

class Line2;

struct PrecEntry {
    int32_t vertexID;  // index into vertices; -1 marks a deleted entry
    int32_t next;      // the following entry of the same loop; -1 when none
};

class PolyShape2 : public CellGrid2 {
public:
    GrowArray<int32_t> gridEntries{0, 10};  // per point filed in the grid: its entry
    GrowArray<PrecEntry> prec{0, 20};
    GrowArray<Vec2> vertices{0, 20};
    GrowArray<Vec2> vertexNormals{0, 20};  // empty, or one per vertex

    PolyShape2() = default;

    // Counts to 0 (storage kept); the grid is left as it is.
    void clear();
    // Appends one closed loop. A normal list shorter than the points gives the
    // missing points zero normals.
    void addLoop(const GrowArray<Vec2>& points, const GrowArray<Vec2>& normals);
    void addLoop(const Vec2* points, int32_t count, const Vec2* normals, int32_t normalCount);

    // 1 when the loop through entry e runs clockwise (y up), else 0.
    int isLoopClockwise(int32_t e) const;
    void reverseLoop(int32_t e);
    // 1 when vertex v lies inside the loop through entry e (even-odd rule).
    int loopContainsPoint(int32_t e, int32_t v) const;
    int orientAllLoops();
    // The same orientation; starts receives each loop's start entry and depths
    // how many loops contain it.
    int orientLoops(GrowArray<int32_t>& starts, GrowArray<int32_t>& depths);
    // Merges entries whose vertices lie within distance, then drops
    // consecutive repeats; a skip value above 0 does nothing.
    int removeDuplicateVertices(double distance, double skip);

    // Clipping and slicing.
    int clipByLine(const Line2& line);
    int splitEdgesByLine(const Line2& line);
    // mode 0 clips, any other splits edges only. 0, or -1 when a clip fails or
    // the steps, origin, region or line count cannot be sliced (nothing cut).
    int sliceByGrid(double dx, double dy, double x0, double y0, int mode);
    int pullBackSpikes(double angle, double distance);

    // Extraction. buildPointGrid starts it on the region's final shape; from
    // then on only the extraction calls (and insertDiagonal) change the region,
    // as what they remember between calls assumes.
    int buildPointGrid();
    // 1 with one convex counter-clockwise piece of at most n corners, 0 when
    // no piece can be cut, -1 when a walk met a deleted entry or no successor.
    int extractPolygon(GrowArray<int32_t>& out, int32_t n);
    // The entries the diagonals of one extraction call may add, and the
    // restarts it may spend; buildPointGrid sets the general room.
    static constexpr int32_t kDiagonalRoom = 10240;
    void setDiagonalRoom(int32_t entries);
    void insertDiagonal(int32_t from, int32_t to);
    int32_t findPredecessor(int32_t e) const;
    int extractLoop(GrowArray<int32_t>& out, int32_t n);
    int extractLoopAt(int32_t start, GrowArray<int32_t>& out, int32_t n);

    // Union.
    int mergeSharedVertices();
    int separateNearContacts(double tolerance);
    int splitAtIntersections();
    int classifyEdgesByWinding(GrowArray<int32_t>& classes);
    int removeCollinearVertices(double tolerance);
    int compact();

    // Loop walk helpers: an index names a live entry.
    bool isEntry(int32_t e) const { return e >= 0 && e < prec.count; }
    bool isLive(int32_t e) const { return isEntry(e) && prec[e].vertexID >= 0 && prec[e].vertexID < vertices.count; }
    // The successor of e when it is a live entry, else -1.
    int32_t liveNext(int32_t e) const
    {
        int32_t n = prec[e].next;
        return isLive(n) ? n : -1;
    }
    const Vec2& vertexOf(int32_t e) const { return vertices[prec[e].vertexID]; }

private:
    int32_t appendEntry(int32_t vertexID, int32_t next);
    // The clip and the edge split along one line, visiting every entry that
    // existed at the start, or only those listed (ascending) when the caller
    // knows that no other edge crosses the line. Links holds the entries'
    // predecessor counts across the lines of a slicing.
    struct ClipLinks;
    int clipAlong(const Line2& line, const GrowArray<int32_t>* visit, ClipLinks& links);
    int splitAlong(const Line2& line, const GrowArray<int32_t>* visit);
    // Appends a vertex at a + u (b - a) with its normal interpolated alike.
    int32_t appendVertexBetween(int32_t va, int32_t vb, double u);
    int orient(GrowArray<int32_t>* starts, GrowArray<int32_t>* depths);
    int extractFromChain(int32_t current, GrowArray<int32_t>& out, int32_t n);
    // The steps of extractPolygon. A walk gathers a convex chain from the
    // apex; at each corner it goes on, ends the piece, fails on a deleted
    // entry, or changes the region (a spike cut, a join, a diagonal) and
    // starts again.
    struct Extraction;
    enum class ChainStep { kGoOn, kEnded, kRestart, kFault };
    ChainStep walkChain(Extraction& ex);
    // Corner K after the chain's last corner H (at entry hEntry), the apex at E.
    ChainStep cornerStep(Extraction& ex, int32_t hEntry, const Vec2& e, const Vec2& h, const Vec2& k);
    ChainStep bridgeStep(Extraction& ex, int32_t hEntry, const Vec2& e, const Vec2& k);
    // Deletes the spike out from a to x and back to a's point at back.
    void cutSpike(int32_t a, int32_t x, int32_t back);
    // The chain's vertices into out, its entries taken out of the region.
    void handOutPiece(const GrowArray<int32_t>& chain, GrowArray<int32_t>& out);
    // The entry to bridge to from H for the chain corner K, or -1; join is set
    // when it stands on H's point and the two loops are to be joined there.
    // No join is proposed between a pair of entries listed in undoing (pairs
    // whose swap would undo a join or diagonal made before). hShared is set
    // when another live entry stands on H's point. With anyWillDo the first
    // entry found in the triangle is taken instead of the best.
    int32_t bridgeCandidate(int32_t hEntry, const Vec2& e, const Vec2& k, GrowArray<int32_t>& found, bool anyWillDo,
                            bool* join, const std::unordered_set<uint64_t>& undoing, bool* hShared);
    // The bridge search's candidate test of one filed point.
    struct BridgeQuery;
    void considerBridgePoint(int32_t pos, const Vec2& p, BridgeQuery& q);
    // The filed positions standing on q among the grid cells the box lo, hi
    // touches, in the order a query of the box lists them, found through the
    // tree.
    void filedAt(const Vec2& q, const Vec2& lo, const Vec2& hi, GrowArray<int32_t>& out) const;
    void collectBridgeNode(int32_t index, const Vec2& q, const Vec2& lo, const Vec2& hi,
                           GrowArray<int32_t>& out) const;
    // The next live copy a diagonal made of an entry's vertex, or -1; the
    // first live entry of an entry's copies, itself included, or -1.
    int32_t liveCopyAfter(int32_t entry);
    // The first live entry at or after start, or -1.
    int32_t firstLiveFrom(int32_t start);
    // findPredecessor through the links the extraction keeps, which it
    // updates as it rewires entries.
    int32_t predecessorOf(int32_t e);
    void notePredecessor(int32_t e, int32_t p);
    int32_t liveCopy(int32_t entry);

    // Extraction: how many entries buildPointGrid filed, and where the loop
    // hand-out resumes.
    int32_t filedEntries_ = 0;
    int32_t diagonalRoom_ = kDiagonalRoom;
    // Per position in gridEntries: the point filed there.
    GrowArray<Vec2> gridPoints_{0, 20};
    // Per entry: the next entry a diagonal made on the same vertex, or -1.
    GrowArray<int32_t> copies_{0, 20};
    // Per entry: the end of a run of deleted entries starting there (itself
    // when unknown), and the entry last seen leading to it.
    GrowArray<int32_t> skips_{0, 20};
    GrowArray<int32_t> predecessors_{0, 20};
    // The bridge search's tree over the filed points, for a triangle whose
    // box spans many points: per node its box, its range of bridgePoints_,
    // how many of those may still be live, and its first child (-1 for a
    // leaf; the second child follows the first). It is built of the points
    // still live once wide boxes have listed as many points as were filed;
    // points found dead later are taken out for good (extraction only
    // deletes, and a diagonal copies a live entry). Without a tree (no grid
    // built since the last clear, or a point whose products could overflow)
    // every search scans the grid's cells.
    struct BridgeNode {
        double x0, x1, y0, y1;
        int32_t begin, end, live, child;
    };
    struct BridgePoint {
        double x, y;
        int32_t pos;  // in gridEntries; -1 once found dead
    };
    GrowArray<BridgeNode> bridgeNodes_{0, 20};
    GrowArray<BridgePoint> bridgePoints_{0, 20};
    enum class BridgeTree : int8_t { kNone, kDue, kBuilt };
    BridgeTree bridgeTree_ = BridgeTree::kNone;
    int64_t bridgeScanned_ = 0;  // points listed for wide boxes while the tree was not built
    bool useBridgeTree();
    void fillBridgeNode(int32_t index, int32_t begin, int32_t end);
    // Searches below a node; answers how many dead points it took out there.
    int32_t searchBridgeNode(int32_t index, BridgeQuery& q);
    bool resume_ = false;
    int32_t resumeEntry_ = -1;
    // Apexes whose attempt ended with two corners, at a third corner turning
    // right or running straight on, or holding a vertex in its first
    // triangle once no diagonal can be made (4: for any limit), or at a
    // corner limit below three (3), 0 when not known. The attempt gives the
    // same while the apex and the entries it read after it are unchanged,
    // and the entry standing on that vertex too: each of those entries names
    // the apex (one slot per place after it; any number for the vertex, in
    // a list of heldApexes_), and every change the extraction makes to an
    // entry forgets the apexes it names.
    GrowArray<char> twoCorners_{0, 20};
    GrowArray<int32_t> twoCornerReaders_{0, 20};
    struct HeldApex {
        int32_t apex, next;
    };
    GrowArray<int32_t> heldBy_{0, 20};  // per entry: its list's first node, or -1
    GrowArray<HeldApex> heldApexes_{0, 20};
    int32_t freeHeld_ = -1;  // the first unused node, or -1
    void noteTwoCorners(int32_t apex, int32_t reach, int32_t holder = -1);
    bool stillTwoCorners(int32_t apex, int32_t n) const;
    void forgetTwoCorners(int32_t apex);
    // Forgets every apex: a new grid or a compacted region, another room for
    // diagonals, or a call that made so many restarts that it searches no
    // more.
    void forgetAllTwoCorners();
    // Called before the extraction changes an entry's successor or deletes it.
    void changing(int32_t e);
    // The entries an attempt may start from, one bit each: cleared for an
    // entry found deleted and for an apex that ends with two corners for any
    // limit, set again when that is forgotten. Each level above holds one bit
    // per word of the level below, set while that word has any bit set, so a
    // call passes over runs of such entries in a few word tests. It covers as
    // many entries as twoCorners_ and is dropped when that is.
    GrowArray<uint64_t> openBits_[3];
    int32_t openCount_ = 0;
    // Grows twoCorners_, its readers and the bits to every entry.
    void trackEntries();
    void openEntry(int32_t e);
    void closeEntry(int32_t e);
    // The first set bit at or after pos on a level, or -1.
    int32_t nextOpenBit(int level, int32_t pos) const;
    // The first live entry at or after start that is not known to end with
    // two corners for any limit, or -1.
    int32_t firstOpenFrom(int32_t start);
};

// The point list of every loop of a shape.
class LoopPointLists {
public:
    GrowArray<GrowArray<Vec2>*> lists{0, 10};

    explicit LoopPointLists(const PolyShape2& shape);
    LoopPointLists(const LoopPointLists&) = delete;
    LoopPointLists& operator=(const LoopPointLists&) = delete;
    ~LoopPointLists();

    // Clears the shape and adds every list back as a loop with fresh corner normals.
    int rebuildShape(PolyShape2& shape) const;
};

// One corner normal per point of a closed list: the right-hand perpendicular
// of the averaged unit edge directions (out of a counter-clockwise loop).
void cornerNormals(const GrowArray<Vec2>& points, GrowArray<Vec2>& out);

// 1 when corner a of the closed list (a and a + 1 within 0.001: a doubled
// point) is a sharp convex spike: a left turn whose edges open by no more
// than the angle whose cosine is cosLimit. With both outputs, the points at
// distance back along the incoming and forward along the outgoing edge.
// Flagged points are passed over.
int spikeTest(const GrowArray<Vec2>& points, const GrowArray<char>& flags, int32_t a, double cosLimit,
              double distance, Vec2* o1, Vec2* o2);
