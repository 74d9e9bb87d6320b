/*
 * Finds pairs of objects whose bounds overlap in X and Z by keeping the interval ends of both axes
 * in sorted lists. The first update sorts everything and tests the pairs one by one; later updates
 * move single ends through the lists and flip a pair's overlap flag whenever a lower and an upper
 * end pass each other. Pairs that overlap on both axes and whose groups collide go on the overlap
 * list. Two further lists hold geometry only, are sorted once and cut into windows, and narrow
 * down line queries. Records point at their list items, so code that moves items must repoint
 * them.
 */
#include "physics/broadphase/bpBroadPhase.h"

#include "physics/interface/phEngine.h"
#include "physics/model/mmTerrain.h"
#include "physics/objects/obObject.h"

#include <cstdio>
#include <initializer_list>
#include "hw/trace.h"

namespace {

// A tag holds the record number in its low bits and the kind above them: 0 and 1 are the lower and
// upper X ends, 2 and 3 the lower and upper Z ends. The kind doubles as the index into the
// record's items.
unsigned Owner(const _BPcoordItem* it) { return it->tag & BP_ITEM_OWNER_MASK; }
unsigned Kind(const _BPcoordItem* it) { return it->tag >> BP_ITEM_KIND_SHIFT; }
bool IsUpper(const _BPcoordItem* it) { return (Kind(it) & BP_ITEM_UPPER) != 0; }
// Dynamic and geometry records share one numbering, geometry starting at maxObjects: with
// maxObjects 100, number 103 is geometry record 3.
bool IsGeometryRecord(BPbroadPhase* bp, unsigned n) { return n >= static_cast<unsigned>(bp->maxObjects); }

PHbaseObj* ItemObject(BPbroadPhase* bp, const _BPcoordItem* it) { return bpRecord(bp, Owner(it))->object; }

void Point(BPbroadPhase* bp, _BPcoordItem* it) { bpRecord(bp, Owner(it))->items[Kind(it)] = it; }

// Pass owners as false for the geometry lists, whose items no record points at, or when the caller
// repoints the whole range afterwards. Repointing from a geometry list would tear the record away
// from xList and zList.
void Exchange(BPbroadPhase* bp, _BPcoordItem* a, _BPcoordItem* b, bool owners)
{
    const _BPcoordItem t = *a;
    *a = *b;
    *b = t;
    if (owners) {
        Point(bp, a);
        Point(bp, b);
    }
}

int GroupValue(const PHbaseObj* a, const PHbaseObj* b)
{
    return phCollisionGroupValue(a->engine, a->group, b->group);
}

UTallocationStack* StackOf(BPbroadPhase* bp, unsigned n)
{
    return IsGeometryRecord(bp, n) ? bp->geometryStack : bp->dynamicStack;
}

// Visits the slots in use, from the first up to used.position. The visitor must not take or free
// records of the same stack, since that changes the range being walked.
template <class F> void ForEachUsed(UTallocationStack* s, F&& visit)
{
    for (char** slot = s->slots; slot < s->used.position; ++slot)
        visit(reinterpret_cast<_BPobject*>(*slot));
}

// A passing of end points of two records changes their overlap on this axis.
void Passed(BPbroadPhase* bp, const _BPcoordItem* moving, const _BPcoordItem* passed)
{
    // Two lower or two upper ends passing each other leave the overlap as it was, and so do the
    // two ends of one record.
    if (Owner(moving) == Owner(passed) || IsUpper(moving) == IsUpper(passed))
        return;
    BPPair* pair = BPPairArraySlot(bp->pairs, Owner(moving), Owner(passed));
    if (pair == nullptr)
        return;
    const bool before = BPPairTestOverlapX(pair) && BPPairTestOverlapZ(pair);
    // Flipping is right only if the flag was right before, so it happens ahead of the group test:
    // pairs that do not collide keep correct flags too.
    pair->tag ^= (Kind(moving) & BP_ITEM_Z) ? BP_PAIR_OVERLAP_Z : BP_PAIR_OVERLAP_X;
    if (GroupValue(ItemObject(bp, moving), ItemObject(bp, passed)) == 0)
        return;
    const bool now = BPPairTestOverlapX(pair) && BPPairTestOverlapZ(pair);
    if (now && pair->listItem == nullptr)
        BPPairArrayInsert(bp, bp->pairs, pair);
    else if (!now && pair->listItem != nullptr)
        BPPairArrayUnlist(bp->pairs, pair);
    (void)before;
}

// Moves an item towards the front of the list, where the smaller values are, and returns the
// number of steps. Each step reports the neighbour just passed, after the exchange, so the item is
// then at the lower address.
int MoveUp(BPbroadPhase* bp, _BPcoordList* list, _BPcoordItem* item)
{
    int moves = 0;
    while (item > list->first && bpciIsSmaller(bp, item, item - 1)) {
        Exchange(bp, item, item - 1, true);
        --item;
        Passed(bp, item, item + 1);
        ++moves;
    }
    return moves;
}

int MoveDown(BPbroadPhase* bp, _BPcoordList* list, _BPcoordItem* item)
{
    int moves = 0;
    while (item + 1 < list->end && bpciIsSmaller(bp, item + 1, item)) {
        Exchange(bp, item, item + 1, true);
        ++item;
        Passed(bp, item, item - 1);
        ++moves;
    }
    return moves;
}

void UpdateAndSortListCoords(BPbroadPhase* bp, _BPobject* r)
{
    const PHbaseObj* o = r->object;
    const struct {
        int kind;
        float value;
        _BPcoordList* list;
    } order[4] = {{0, o->boundsMin[0], &bp->xList},
                  {2, o->boundsMin[2], &bp->zList},
                  {1, o->boundsMax[0], &bp->xList},
                  {3, o->boundsMax[2], &bp->zList}};
    // While one end has moved and the other has not, flags can be wrong for a moment, but they
    // come out right. Moving [0,1] to [5,6] past [2,3], the lower end passes 3 and sets the flag,
    // then the upper end passes 2 and clears it again.
    for (const auto& step : order) {
        _BPcoordItem* it = r->items[step.kind];
        it->value = step.value;
        // An end needs to go one way only, so the second direction is tried just when the first
        // made no move.
        if (MoveUp(bp, step.list, it) == 0)
            MoveDown(bp, step.list, it);
    }
}

void InsertionSort(BPbroadPhase* bp, _BPcoordItem* left, _BPcoordItem* right, bool owners)
{
    if (right <= left)
        return;
    // Brings the smallest item to the left end, where it stops the inner loop below without a
    // bounds check. For 3, 1, 2 this pass gives 1, 3, 2 and the next one 1, 2, 3.
    for (_BPcoordItem* i = left + 1; i <= right; ++i)
        if (bpciIsSmaller(bp, i, left))
            Exchange(bp, i, left, false);
    for (_BPcoordItem* i = left + 2; i <= right; ++i) {
        const _BPcoordItem moving = *i;
        _BPcoordItem* j = i;
        while (bpciIsSmaller(bp, &moving, j - 1)) {
            *j = *(j - 1);
            --j;
        }
        *j = moving;
    }
    // The sort moved items without touching their records, so the pointers are set here in one
    // pass.
    if (owners)
        for (_BPcoordItem* i = left; i <= right; ++i)
            Point(bp, i);
}

void SortList(BPbroadPhase* bp, _BPcoordList* list, bool owners)
{
    if (list->end - list->first > 1)
        InsertionSort(bp, list->first, list->end - 1, owners);
}

// Compares places in the list instead of values, so the list must be sorted and the item pointers
// current. Equal values are thereby settled just as bpciIsSmaller ordered them, which agrees with
// the flips made in Passed.
bool OverlapByPosition(const _BPobject* a, const _BPobject* b, int lower, int upper)
{
    return b->items[upper] >= a->items[lower] && a->items[upper] >= b->items[lower];
}

int TestObjectPair(const _BPobject* a, const _BPobject* b)
{
    if (a->inactive && b->inactive)
        return BP_DECISION_IGNORE;
    return GroupValue(a->object, b->object) != 0 ? BP_DECISION_CONSIDER : BP_DECISION_IGNORE;
}

// Sets up the pair's slot from nothing and lists it if it qualifies; returns 1 when listed. Object
// a must be dynamic, as two geometry records have no slot. Any earlier list item is simply
// forgotten here, so the pair must be off the overlap list beforehand.
int BruteForceInsertPair(BPbroadPhase* bp, _BPobject* a, _BPobject* b, bool bIsGeometry)
{
    BPPair* pair = BPPairArraySlot(bp->pairs, static_cast<unsigned>(a->index), static_cast<unsigned>(b->index));
    pair->tag = 0;
    pair->listItem = nullptr;
    BP_SET_OBJA(pair, static_cast<unsigned>(a->index));
    if (bIsGeometry)
        BP_SET_OBJB_GEO(pair, static_cast<unsigned>(b->index - bp->maxObjects));
    else
        BP_SET_OBJB_PH(pair, static_cast<unsigned>(b->index));
    if (OverlapByPosition(a, b, 0, 1))
        BPPairSetOverlapXTrue(pair);
    if (OverlapByPosition(a, b, 2, 3))
        BPPairSetOverlapZTrue(pair);
    if (BPPairTestOverlapX(pair) && BPPairTestOverlapZ(pair) && TestObjectPair(a, b) == BP_DECISION_CONSIDER) {
        BPPairArrayInsert(bp, bp->pairs, pair);
        return 1;
    }
    return 0;
}

void BruteForceUpdate(BPbroadPhase* bp)
{
    // Only dynamic bounds are copied again; geometry items keep the values from bpConsiderObject
    // or the last bpUpdateBPObject.
    ForEachUsed(bp->dynamicStack, [&](_BPobject* r) {
        r->inactive = 0;
        bpUpdateListCoords(r);
    });
    CallOhMyGod();
    SortList(bp, &bp->xList, true);
    CallOhMyGod();
    SortList(bp, &bp->zList, true);
    CallOhMyGod();
    // BruteForceInsertPair resets listItem in the slots, so the old list has to be emptied first.
    BPPairArrayClearList(bp->pairs);
    BPPairArrayDeferPlaces(bp, bp->pairs);
    UTallocationStack* dyn = bp->dynamicStack;
    for (char** i = dyn->slots; i < dyn->used.position; ++i)
        for (char** j = i + 1; j < dyn->used.position; ++j)
            BruteForceInsertPair(bp, reinterpret_cast<_BPobject*>(*i), reinterpret_cast<_BPobject*>(*j), false);
    // The progress hook sees the list in order.
    BPPairArrayPlaceDeferred(bp, bp->pairs);
    CallOhMyGod();
    BPPairArrayDeferPlaces(bp, bp->pairs);
    ForEachUsed(bp->dynamicStack, [&](_BPobject* r) {
        ForEachUsed(bp->geometryStack, [&](_BPobject* g) { BruteForceInsertPair(bp, r, g, true); });
    });
    BPPairArrayPlaceDeferred(bp, bp->pairs);
    CallOhMyGod();
    // From here on the lists are sorted and the flags valid, which is what CoherenceUpdate builds
    // on.
    bp->bruteForce = 0;
}

void CoherenceUpdate(BPbroadPhase* bp)
{
    BPPairArrayDeferPlaces(bp, bp->pairs);
    ForEachUsed(bp->dynamicStack, [&](_BPobject* r) {
        const OBobject* o = reinterpret_cast<const OBobject*>(r->object);
        // An immune object keeps its old places in the lists, and with them its overlap flags. The
        // inactive mark matters later, when TestObjectPair meets two such records.
        if (!dyImmuneToCollisions(&o->dynamics)) {
            UpdateAndSortListCoords(bp, r);
            r->inactive = 0;
        } else {
            r->inactive = 1;
        }
    });
    BPPairArrayPlaceDeferred(bp, bp->pairs);
}

// Adds at the end without sorting or checking for room; the capacities set in bpBroadPhaseCreate
// allow two items per record on each axis. A null record leaves the record's pointers alone, as
// the geometry lists require.
void Append(_BPcoordList* list, float value, unsigned owner, unsigned kind, _BPobject* record)
{
    _BPcoordItem* it = list->end++;
    it->value = value;
    it->tag = owner | (kind << BP_ITEM_KIND_SHIFT);
    if (record != nullptr)
        record->items[kind] = it;
}

// Sinks the last two items into a list that is sorted up to them. No overlap flags are flipped on
// the way, so the caller must then work out the new record's pairs itself.
void FastInsert(BPbroadPhase* bp, _BPcoordList* list)
{
    for (_BPcoordItem* it = list->end - 2; it < list->end; ++it)
        for (_BPcoordItem* p = it; p > list->first && bpciIsSmaller(bp, p, p - 1); --p)
            Exchange(bp, p, p - 1, true);
}

// Closes the gaps while keeping the order of the remaining items, so no overlap flag between other
// records changes.
void RemoveFromList(BPbroadPhase* bp, _BPcoordList* list, unsigned owner)
{
    _BPcoordItem* out = list->first;
    for (_BPcoordItem* in = list->first; in < list->end; ++in) {
        if (Owner(in) == owner)
            continue;
        if (out != in) {
            *out = *in;
            Point(bp, out);
        }
        ++out;
    }
    list->end = out;
}

// Cuts a sorted geometry list into windows of 2k items, each holding k objects' lower bounds and
// their upper bounds; an interval crossing a boundary is closed there and opened again after it.
int SplitList(BPbroadPhase* bp, _BPcoordList* list, int k)
{
    const long W = 2L * k;
    _BPcoordItem* s = list->first;
    while (list->end - s > W) {
        _BPcoordItem* e = s;
        // Stops just past the k-th lower end. Lower and upper ends come in pairs from s on, so
        // more than W remaining items means more than k lower ends, and the search for firstLower
        // finds one.
        for (int lowers = 0; lowers < k; ++e)
            if (!IsUpper(e))
                ++lowers;
        _BPcoordItem* firstLower = e;
        while (IsUpper(firstLower))
            ++firstLower;
        const float split = firstLower->value;
        // The number of intervals begun before e and not yet ended. For [0,1], [2,7], [3,8] and k
        // = 2, e stands after three items and open is 1: [2,7] is closed and reopened at 3, giving
        // 0 1 2 3 and 3 3 7 8, and the function returns 4.
        const long open = W - (e - s);
        if (list->end + 2 * open > list->limit) {
            std::printf("Physics engine: no room to split the geometry list for line queries\n");
            // The windows finished so far stay valid; the rest of the list counts as one long last
            // window, as WindowOf treats it.
            return static_cast<int>(s - list->first);
        }
        // Source and target overlap, so the copy runs from the back.
        for (_BPcoordItem* p = list->end - 1; p >= e; --p)
            p[2 * open] = *p;
        list->end += 2 * open;
        _BPcoordItem* closing = e;
        _BPcoordItem* opening = e + open;
        for (_BPcoordItem* p = s; p < e; ++p) {
            if (IsUpper(p))
                continue;
            bool closed = false;
            // An interval whose upper end already lies inside this window needs no cut.
            for (_BPcoordItem* q = p + 1; q < e && !closed; ++q)
                closed = Owner(q) == Owner(p);
            if (closed)
                continue;
            closing->value = split;
            closing->tag = p->tag | (static_cast<uint32_t>(BP_ITEM_UPPER) << BP_ITEM_KIND_SHIFT);
            ++closing;
            opening->value = split;
            opening->tag = p->tag;
            ++opening;
        }
        s = e + open;
    }
    return static_cast<int>(s - list->first);
}

} // namespace

_BPobject* bpRecord(BPbroadPhase* bp, unsigned n)
{
    return IsGeometryRecord(bp, n) ? &bp->geometryRecords[n - static_cast<unsigned>(bp->maxObjects)]
                                   : &bp->dynamicRecords[n];
}

// Orders by value and lets the objects themselves decide ties, so touching bounds are ordered by
// the objects and not by when they were inserted.
int bpciIsSmaller(BPbroadPhase* bp, const _BPcoordItem* a, const _BPcoordItem* b)
{
    if (a->value < b->value)
        return 1;
    if (a->value > b->value)
        return 0;
    return obObjectIsSmallerThan(ItemObject(bp, a), ItemObject(bp, b));
}

// Must add up the same blocks that bpBroadPhaseCreate allocates; change the two together. With 10
// objects and 5 geometry records, the X and Z lists take 30 items each and the two geometry lists
// 20 each, half of that being room for splitting.
unsigned bpSizeOf(unsigned maxObjects, unsigned maxGeo, unsigned maxPairs)
{
    const unsigned item = sizeof(_BPcoordItem);
    const unsigned size = utMemAlign(sizeof(BPbroadPhase)) + utMemAlign(maxObjects * sizeof(_BPobject)) +
                          utMemAlign(maxGeo * sizeof(_BPobject)) + utMemAlign(utASsizeOf(maxObjects, 1)) +
                          utMemAlign(utASsizeOf(maxGeo, 1)) + utMemAlign(BPPairArraySizeOf(maxObjects, maxGeo, maxPairs)) +
                          2 * utMemAlign(2 * (maxObjects + maxGeo) * item) + 2 * utMemAlign(4 * maxGeo * item);
    // The sizing figure ends its own line: left open, the next message (the geometry pool's) ran into it.
    hw::trace::Report("%d,\t  \n", static_cast<int>(size));
    return size;
}

static void MakeList(UTmemoryBlock* block, _BPcoordList* list, unsigned capacity)
{
    char* p = nullptr;
    utMemAllocate(block, static_cast<unsigned>(capacity * sizeof(_BPcoordItem)), &p);
    list->first = list->end = reinterpret_cast<_BPcoordItem*>(p);
    list->limit = list->first + capacity;
}

int bpBroadPhaseCreate(UTmemoryBlock* block, int maxObjects, int maxGeo, BPbroadPhase** out, unsigned maxPairs)
{
    char* const before = utMemCurrent(block);
    char* p = nullptr;
    utMemAllocate(block, sizeof(BPbroadPhase), &p);
    BPbroadPhase* bp = reinterpret_cast<BPbroadPhase*>(p);
    bp->memory = block;
    bp->maxObjects = maxObjects;
    bp->maxGeo = maxGeo;
    // Both flags mark work still to be done: the first full sort with its pair tests, and the
    // building of the geometry lists.
    bp->bruteForce = 1;
    bp->geometryLists = 1;
    bp->window = BP_WINDOW;
    bp->geoXSplitEnd = bp->geoZSplitEnd = 0;
    utMemAllocate(block, static_cast<unsigned>(maxObjects * sizeof(_BPobject)), &p);
    bp->dynamicRecords = reinterpret_cast<_BPobject*>(p);
    utMemAllocate(block, static_cast<unsigned>(maxGeo * sizeof(_BPobject)), &p);
    bp->geometryRecords = reinterpret_cast<_BPobject*>(p);
    utAScreate(block, static_cast<unsigned>(maxObjects), 1, &bp->dynamicStack);
    utAScreate(block, static_cast<unsigned>(maxGeo), 1, &bp->geometryStack);
    // The index is fixed here for good. Pair slots, item tags and the choice of stack all rely on
    // it, so reusing a record for another object must leave it alone.
    for (int i = 0; i < maxObjects + maxGeo; ++i) {
        _BPobject* r = bpRecord(bp, static_cast<unsigned>(i));
        r->index = i;
        r->object = nullptr;
        r->items[0] = r->items[1] = r->items[2] = r->items[3] = nullptr;
        r->inactive = 0;
        utASunusedItemAdd(StackOf(bp, static_cast<unsigned>(i)), reinterpret_cast<char*>(r));
    }
    BPPairArrayCreate(block, static_cast<unsigned>(maxObjects), static_cast<unsigned>(maxGeo), &bp->pairs, maxPairs);
    const unsigned all = static_cast<unsigned>(maxObjects + maxGeo);
    MakeList(block, &bp->xList, 2 * all);
    MakeList(block, &bp->zList, 2 * all);
    MakeList(block, &bp->geoXList, 4 * static_cast<unsigned>(maxGeo));
    MakeList(block, &bp->geoZList, 4 * static_cast<unsigned>(maxGeo));
    hw::trace::Report("GeoObjList memory used = %d\n", static_cast<int>(utMemCurrent(block) - before));
    *out = bp;
    return 2;
}

void bpBroadPhaseKill(BPbroadPhase* bp)
{
    utASkill(bp->dynamicStack);
    utASkill(bp->geometryStack);
    BPPairArrayKill(bp->pairs);
}

// Gives the object a record and puts its ends in the lists. Returns 2, or 1 with a null bpObject
// when no record is free; the update, removal and separation calls accept such an object.
int bpConsiderObject(BPbroadPhase* bp, PHbaseObj* object)
{
    const bool geometry = object->kind != OB_KIND_DYNAMIC;
    char** slot = nullptr;
    if (utASunusedItemGet(geometry ? bp->geometryStack : bp->dynamicStack, &slot) != UT_succeeded) {
        object->bpObject = nullptr;
        return 1;
    }
    _BPobject* r = reinterpret_cast<_BPobject*>(utASitemContents(slot));
    r->object = object;
    object->bpObject = r;
    const unsigned n = static_cast<unsigned>(r->index);
    Append(&bp->xList, object->boundsMin[0], n, 0, r);
    Append(&bp->xList, object->boundsMax[0], n, 1, r);
    Append(&bp->zList, object->boundsMin[2], n, 2, r);
    Append(&bp->zList, object->boundsMax[2], n, 3, r);
    r->inactive = 0;
    // Before the first full update, appending is enough, since that update sorts and pairs
    // everything. Afterwards the lists must stay sorted, so the ends are sunk into place at once
    // and the pairs tested against the new positions.
    if (!bp->bruteForce) {
        FastInsert(bp, &bp->xList);
        FastInsert(bp, &bp->zList);
        ForEachUsed(bp->dynamicStack, [&](_BPobject* other) {
            if (other != r)
                BruteForceInsertPair(bp, other, r, geometry);
        });
        if (!geometry)
            ForEachUsed(bp->geometryStack, [&](_BPobject* g) { BruteForceInsertPair(bp, r, g, true); });
    }
    // A geometry object's hash is set after it is considered: pairs listed here may end up out of
    // order.
    if (geometry && !bp->bruteForce)
        BPPairArrayMayBeUnsorted(bp->pairs);
    // Geometry enters these lists only until they are sorted and split; an item appended later
    // would fall outside the window layout.
    if (geometry && bp->geometryLists) {
        Append(&bp->geoXList, object->boundsMin[0], n, 0, nullptr);
        Append(&bp->geoXList, object->boundsMax[0], n, 1, nullptr);
        Append(&bp->geoZList, object->boundsMin[2], n, 2, nullptr);
        Append(&bp->geoZList, object->boundsMax[2], n, 3, nullptr);
    }
    return 2;
}

void bpRemoveObject(BPbroadPhase* bp, PHbaseObj* object)
{
    _BPobject* r = object->bpObject;
    if (r == nullptr)
        return;
    const unsigned n = static_cast<unsigned>(r->index);
    RemoveFromList(bp, &bp->xList, n);
    RemoveFromList(bp, &bp->zList, n);
    utASusedItemFree(StackOf(bp, n), reinterpret_cast<char*>(r));
    UTlistItem* item = bp->pairs->overlapList->usedHead;
    const bool geometry = IsGeometryRecord(bp, n);
    while (item != nullptr) {
        // Unlisting takes the item off the list being walked, so its successor is read first.
        UTlistItem* next = item->next;
        BPPair* pair = reinterpret_cast<BPPair*>(utListItemContents(item));
        const bool bGeometry = (pair->tag & BP_PAIR_B_GEOMETRY) != 0;
        const unsigned b = (pair->tag >> BP_PAIR_B_SHIFT) & BP_PAIR_B_MASK;
        // The first member of a pair is always dynamic, so a geometry record can only be the
        // second, where it is stored relative to maxObjects.
        const bool involved = geometry ? (bGeometry && b == n - static_cast<unsigned>(bp->maxObjects))
                                       : ((pair->tag & BP_PAIR_A_MASK) == n || (!bGeometry && b == n));
        if (involved)
            BPPairArrayUnlist(bp->pairs, pair);
        item = next;
    }
    // Items in the geometry lists stay behind; the null object is what makes bpLineInterceptCheck
    // pass over them.
    r->object = nullptr;
    r->items[0] = r->items[1] = r->items[2] = r->items[3] = nullptr;
    object->bpObject = nullptr;
}

// Overwrites the values without restoring the order, so it is for use only while a full sort is
// still to come.
void bpUpdateListCoords(_BPobject* r)
{
    const PHbaseObj* o = r->object;
    r->items[0]->value = o->boundsMin[0];
    r->items[1]->value = o->boundsMax[0];
    r->items[2]->value = o->boundsMin[2];
    r->items[3]->value = o->boundsMax[2];
}

void bpUpdateBPObject(PHbaseObj* object)
{
    mmBuildTightBounds(object->model, &object->boundsMin, &object->boundsMax, &object->toWorld);
    _BPobject* r = object->bpObject;
    if (r == nullptr)
        return;
    BPbroadPhase* bp = object->engine->broadPhase;
    // Once the lists are kept sorted, the ends have to travel step by step so that the overlap
    // flags follow.
    if (bp->bruteForce)
        bpUpdateListCoords(r);
    else
        UpdateAndSortListCoords(bp, r);
}

// Sorting must come before splitting, which counts lower ends in order. Clearing geometryLists at
// the end makes this a one-time step, because splitting adds items for intervals that are already
// there.
void _bpBruteForceGeoListUpdate(BPbroadPhase* bp)
{
    SortList(bp, &bp->geoXList, false);
    CallOhMyGod();
    SortList(bp, &bp->geoZList, false);
    CallOhMyGod();
    bp->geoXSplitEnd = SplitList(bp, &bp->geoXList, bp->window);
    CallOhMyGod();
    bp->geoZSplitEnd = SplitList(bp, &bp->geoZList, bp->window);
    CallOhMyGod();
    bp->geometryLists = 0;
}

int bpUpdateAllCollisionDecisions(BPbroadPhase* bp)
{
    // Read before the update, which clears the flag; the caller gets 1 when the pairs were rebuilt
    // from scratch.
    const int rebuilt = bp->bruteForce;
    if (bp->bruteForce)
        BruteForceUpdate(bp);
    else
        CoherenceUpdate(bp);
    if (bp->geometryLists)
        _bpBruteForceGeoListUpdate(bp);
    BPPairArrayLayOut(bp->pairs);
    return rebuilt;
}

// Prefetches the contents of the first BP_FETCH_AHEAD items and leaves far at the next one not yet
// fetched, or null if the list is shorter.
void bpFetchAheadStart(UTlistItem* from, BPfetchAhead* ahead)
{
    ahead->far = from;
    for (int i = 0; i < BP_FETCH_AHEAD && ahead->far != nullptr; ++i) {
        __builtin_prefetch(ahead->far->contents);
        ahead->far = ahead->far->next;
    }
}

void bpGetFirstPair(BPbroadPhase* bp, _BPobjectPair** out) { *out = BPPairArrayGetFirstPair(bp->pairs); }
void bpGetNextPair(BPbroadPhase*, _BPobjectPair* pair, _BPobjectPair** out) { *out = BPPairArrayGetNextPair(pair); }

void BP_SET_OBJA(_BPobjectPair* pair, unsigned record)
{
    pair->tag = (pair->tag & ~uint32_t(BP_PAIR_A_MASK)) | (record & BP_PAIR_A_MASK);
}

// Clears the upper half of the tag, flags included, so BruteForceInsertPair sets the overlap flags
// after this call.
void BP_SET_OBJB_PH(_BPobjectPair* pair, unsigned record)
{
    pair->tag = (pair->tag & 0x0000FFFFu) | ((record & BP_PAIR_B_MASK) << BP_PAIR_B_SHIFT);
}

void BP_SET_OBJB_GEO(_BPobjectPair* pair, unsigned record)
{
    pair->tag = (pair->tag & 0x0000FFFFu) | ((record & BP_PAIR_B_MASK) << BP_PAIR_B_SHIFT) | BP_PAIR_B_GEOMETRY;
}

int bpObjectsAreSeparate(BPbroadPhase* bp, PHbaseObj* a, PHbaseObj* b)
{
    // Until the first full update the flags mean nothing, so no two objects are reported as
    // separate.
    if (bp->bruteForce)
        return 0;
    // Two geometry objects have no pair slot: static things never meet.
    if (a->bpObject == nullptr || b->bpObject == nullptr)
        return 1;
    BPPair* pair = BPPairArraySlot(bp->pairs, static_cast<unsigned>(a->bpObject->index),
                                   static_cast<unsigned>(b->bpObject->index));
    if (pair == nullptr)
        return 1;
    return (BPPairTestOverlapX(pair) && BPPairTestOverlapZ(pair)) ? 0 : 1;
}

// Compares the smaller objects of both pairs first and the larger ones only on a tie, so it does
// not matter which object a pair holds first. For objects ranked by number, (5,2) comes before
// (3,4) because 2 is less than 3.
int bpPairSmallerThan(BPbroadPhase* bp, _BPobjectPair* p, _BPobjectPair* q)
{
    auto order = [&](_BPobjectPair* pair, PHbaseObj** s, PHbaseObj** l) {
        PHbaseObj* a = BP_OBJA(bp, pair);
        PHbaseObj* b = BP_OBJB(bp, pair);
        const bool swap = obObjectIsSmallerThan(b, a);
        *s = swap ? b : a;
        *l = swap ? a : b;
    };
    PHbaseObj *ps, *pl, *qs, *ql;
    order(p, &ps, &pl);
    order(q, &qs, &ql);
    if (obObjectIsSmallerThan(ps, qs))
        return 1;
    if (obObjectIsSmallerThan(qs, ps))
        return 0;
    return obObjectIsSmallerThan(pl, ql);
}

void bpOrderOverlapList(BPbroadPhase* bp) { bpPairArrayOrderOverlapList(bp, bp->pairs); }

// The range must not be empty. Finds the last item not above value, or the one after it with
// pickUpper; values outside the range give the first or last item. For 1, 3, 3, 7 and value 3 the
// result is the second 3, or 7 with pickUpper.
_BPcoordItem* _bpBinarySearch(float value, _BPcoordItem* first, _BPcoordItem* end, int pickUpper)
{
    _BPcoordItem* last = end - 1;
    if (value < first->value)
        return first;
    if (value >= last->value)
        return last;
    _BPcoordItem* lo = first; // lo.value <= value
    _BPcoordItem* hi = last;  // value < hi.value
    while (hi - lo > 1) {
        _BPcoordItem* mid = lo + (hi - lo) / 2;
        if (mid->value <= value)
            lo = mid;
        else
            hi = mid;
    }
    return pickUpper ? lo + 1 : lo;
}

namespace {

struct Window {
    long start;
    long end;
};

// Gives the first and last index of the window holding index. With W = 4 and splitEnd = 8, index 6
// lies in 4 to 7; from 8 on, the window runs to the end of the list.
Window WindowOf(const _BPcoordList* list, long splitEnd, long index, long W)
{
    const long last = (list->end - list->first) - 1;
    if (index >= splitEnd)
        return {splitEnd, last};
    const long start = (index / W) * W;
    return {start, start + W - 1 < last ? start + W - 1 : last};
}

} // namespace

void _bpLineCandidateRange(BPbroadPhase* bp, MAv3* boxMin, MAv3* boxMax, _BPcoordItem** first, _BPcoordItem** last,
                           unsigned* kind)
{
    const long W = 2L * bp->window;
    struct Candidate {
        _BPcoordItem* from;
        _BPcoordItem* to;
        unsigned kind;
    } best{nullptr, nullptr, 0};
    long bestSpan = 0;
    bool have = false;
    const struct {
        _BPcoordList* list;
        long splitEnd;
        int axis;
        unsigned lowerKind;
    } axes[2] = {{&bp->geoXList, bp->geoXSplitEnd, 0, 0}, {&bp->geoZList, bp->geoZSplitEnd, 2, 2}};
    for (const auto& ax : axes) {
        _BPcoordList* l = ax.list;
        _BPcoordItem* a = _bpBinarySearch((*boxMin)[ax.axis], l->first, l->end, 0);
        _BPcoordItem* b = _bpBinarySearch((*boxMax)[ax.axis], l->first, l->end, 1);
        const Window wb = WindowOf(l, ax.splitEnd, b - l->first, W);
        const Window wa = WindowOf(l, ax.splitEnd, a - l->first, W);
        // An interval meeting the box has its upper end after a, at the latest where b's window
        // closes it, and its lower end before b, at the earliest where a's window reopens it. For
        // the box 4 to 5 on 0 1 2 3 and 3 3 7 8, the upper ends 7 and 8 or the two lower ends 3
        // find the same two objects. The shortest of the four ranges wins.
        const Candidate options[2] = {{a, l->first + wb.end, ax.lowerKind | BP_ITEM_UPPER},
                                      {l->first + wa.start, b, ax.lowerKind}};
        for (const Candidate& c : options) {
            const long span = (c.to - c.from) + 1;
            if (!have || span < bestSpan) {
                best = c;
                bestSpan = span;
                have = true;
            }
        }
    }
    *first = best.from;
    *last = best.to;
    *kind = best.kind;
}

// Returns 2 with the nearest hit, or 1 if nothing is struck; material and normal are written only
// on a hit. Since intercept starts at length, a hit at exactly that distance does not count.
int bpLineInterceptCheck(BPbroadPhase* bp, MAv3* point, MAv3* direction, float length, MAv3* boxMin, MAv3* boxMax,
                         float* intercept, int* material, MAv3* normal, PHbaseObj** hit, OBobject* exclude,
                         unsigned char mask)
{
    *hit = nullptr;
    if (bp->geometryLists)
        _bpBruteForceGeoListUpdate(bp);
    if (bp->xList.end == bp->xList.first || bp->geoXList.end == bp->geoXList.first ||
        bp->geoZList.end == bp->geoZList.first)
        return 1;
    _BPcoordItem* from;
    _BPcoordItem* to;
    unsigned kind;
    _bpLineCandidateRange(bp, boxMin, boxMax, &from, &to, &kind);
    *intercept = length;
    int status = 1;
    for (_BPcoordItem* it = from; it <= to; ++it) {
        if (Kind(it) != kind)
            continue;
        _BPobject* r = bpRecord(bp, Owner(it));
        PHbaseObj* o = r->object;
        if (o == nullptr || o == reinterpret_cast<PHbaseObj*>(exclude) || (o->lineCheck & mask) == 0)
            continue;
        // X and Z bounds come from the record's own items, because values in the geometry lists
        // may be split points instead of real ends.
        if (r->items[1]->value < (*boxMin)[0] || r->items[0]->value > (*boxMax)[0] ||
            o->boundsMax[1] < (*boxMin)[1] || o->boundsMin[1] > (*boxMax)[1] || r->items[3]->value < (*boxMin)[2] ||
            r->items[2]->value > (*boxMax)[2])
            continue;
        int m = 0;
        MAv3 n(0.0f, 0.0f, 0.0f);
        const float d = mmLineSegmentIntercept(reinterpret_cast<OBobject*>(o), point, direction, length, &m, &n);
        // An object cut by a split can turn up in more than one window; the strict comparison
        // makes a second test of it harmless.
        if (d < *intercept) {
            status = 2;
            *intercept = d;
            *material = m;
            *normal = n;
            *hit = o;
        }
    }
    return status;
}

// Returns 1 if both lists are sorted, records and items point at each other, and the listed pairs
// overlap on both axes and stand in order. An overlapping pair absent from the list is not
// detected.
int bpValidate(BPbroadPhase* bp)
{
    for (_BPcoordList* l : {&bp->xList, &bp->zList}) {
        for (_BPcoordItem* it = l->first; it < l->end; ++it) {
            if (it + 1 < l->end && bpciIsSmaller(bp, it + 1, it))
                return 0;
            if (bpRecord(bp, Owner(it))->items[Kind(it)] != it)
                return 0;
        }
    }
    for (UTlistItem* item = bp->pairs->overlapList->usedHead; item != nullptr; item = item->next) {
        BPPair* pair = reinterpret_cast<BPPair*>(utListItemContents(item));
        if (pair->listItem != item || !BPPairTestOverlapX(pair) || !BPPairTestOverlapZ(pair))
            return 0;
        if (item->next != nullptr &&
            bpPairSmallerThan(bp, reinterpret_cast<BPPair*>(utListItemContents(item->next)), pair))
            return 0;
    }
    return 1;
}
