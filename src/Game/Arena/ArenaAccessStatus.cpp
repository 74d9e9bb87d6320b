/*
 * Reads and writes lock states held in two global saves: toys and cars in Career, the three kinds
 * of training course in SaveGameFiles. Every accessor passes its array to Get or Set, which do the
 * range checks in one place, and the text given along serves only their messages.
 */
#include "Game/Arena/ArenaAccessStatus.h"

#include <cstdio>

#include "Game/Career.h"
#include "Game/SaveGameFiles.h"

CArenaAccessStatus* g_pArenaAccessStatus = nullptr;

namespace {

// N is deduced from the array passed in, so the bound follows the array's declared size. Enum
// indices arrive cast to unsigned: a negative one becomes huge and fails the same test.
template <size_t N> SAELSlockStatus Get(const u32 (&a)[N], unsigned i, const char* pszWhat) {
    if (i >= N) {
        std::printf("CArenaAccessStatus: %s %u is outside the %u kept; read as locked\n", pszWhat, i,
                    static_cast<unsigned>(N));
        return SA_ELS_Locked;
    }
    // A value the save files would refuse (they check on loading) reads as locked too.
    return a[i] < SA_ELS__Final ? static_cast<SAELSlockStatus>(a[i]) : SA_ELS_Locked;
}

// A bad index or status drops the whole write and the old value stays. SA_ELS__Final (3) is itself
// refused, and -1 turns into 4294967295 and is refused too.
template <size_t N> void Set(u32 (&a)[N], unsigned i, SAELSlockStatus status, const char* pszWhat) {
    if (i >= N || static_cast<unsigned>(status) >= SA_ELS__Final) {
        std::printf("CArenaAccessStatus: %s %u status %d not kept\n", pszWhat, i, static_cast<int>(status));
        return;
    }
    a[i] = static_cast<u32>(status);
}

} // namespace

SAELSlockStatus CArenaAccessStatus::getStatusToy(SAETGtoyGroupTypeId type) {
    return Get(Career.m_aToyLockStatus, static_cast<unsigned>(type), "toy");
}
void CArenaAccessStatus::setStatusToy(SAETGtoyGroupTypeId type, SAELSlockStatus status) {
    Set(Career.m_aToyLockStatus, static_cast<unsigned>(type), status, "toy");
}
SAELSlockStatus CArenaAccessStatus::getStatusCar(SAECTcarTypeId car) {
    return Get(Career.m_aCarLockStatus, static_cast<unsigned>(car), "car");
}
void CArenaAccessStatus::setStatusCar(SAECTcarTypeId car, SAELSlockStatus status) {
    Set(Career.m_aCarLockStatus, static_cast<unsigned>(car), status, "car");
}
SAELSlockStatus CArenaAccessStatus::getStatusStuntTrack(unsigned int course) {
    return Get(SaveGameFiles.m_aTrackGameLockStatus, course, "race track");
}
void CArenaAccessStatus::setStatusStuntTrack(unsigned int course, SAELSlockStatus status) {
    Set(SaveGameFiles.m_aTrackGameLockStatus, course, status, "race track");
}
SAELSlockStatus CArenaAccessStatus::getStatusAutoTesting(unsigned int course) {
    return Get(SaveGameFiles.m_aAutoTestGameLockStatus, course, "auto test");
}
void CArenaAccessStatus::setStatusAutoTesting(unsigned int course, SAELSlockStatus status) {
    Set(SaveGameFiles.m_aAutoTestGameLockStatus, course, status, "auto test");
}
SAELSlockStatus CArenaAccessStatus::getStatusBarrelChase(unsigned int course) {
    return Get(SaveGameFiles.m_aBarrelGameLockStatus, course, "barrel chase");
}
void CArenaAccessStatus::setStatusBarrelChase(unsigned int course, SAELSlockStatus status) {
    Set(SaveGameFiles.m_aBarrelGameLockStatus, course, status, "barrel chase");
}

// Replaces the pointer without deleting what it held, so a create must be paired with a destroy
// before the next one.
void _saCreateArenaAccessStatus() { g_pArenaAccessStatus = new CArenaAccessStatus; }
void _saDestroyArenaAccessStatus() {
    delete g_pArenaAccessStatus;
    // Cleared so that a second destroy deletes null, which does nothing.
    g_pArenaAccessStatus = nullptr;
}
