/*
 * Turns an entry of the prop table into a marker that is drawn on request. The properties must be
 * read before the initial update, which creates the prop from m_iPropIndex at the object's
 * placement. Activate and deactivate messages only change m_iVisible, so the prop exists and keeps
 * being updated while hidden.
 */
#include "Mission/DisplayProp.h"

#include "Frontend/UserOptions.h"
#include "Mission/Mission.h"
#include "Mission/ObjectApi.h"
#include "Mission/Prop.h"
#include "Mission/PropSeams.h"
#include "Mission/PropStreamIn.h"
#include "Mission/TestVolume.h"
#include "System/SystemUtilities.h"

IMPLEMENT_CREATECLASS(DisplayProp, "CBaseObject", 0)

DisplayProp::~DisplayProp() { FreeProp(); }

DWORD DisplayProp::MessageHandler(_tagMESSAGE* pMessage) {
    switch (pMessage->dwMessageID) {
    case MSG_READPROPERTIES:
        if (auto* pStream = static_cast<IPropStreamIn*>(pMessage->pParam)) {
            pStream->ReadPropInt("pPropIndex", m_iPropIndex);
            pStream->ReadPropInt("pFlags", m_iFlags);
        }
        break;
    case MSG_INITIALUPDATE: OnInitialUpdate(); break;
    case MSG_UPDATE:
        if (m_pProp) m_pProp->OnUpdate();
        break;
    case MSG_DRAW3D: OnRender3D(); break;
    case MSG_ACTIVATE: m_iVisible = pMessage->dwParam ? 2 : 1; break;
    case MSG_DEACTIVATE: m_iVisible = 0; break;
    // The prop goes back when the object is destroyed; the destructor's later call then finds a
    // null pointer and does nothing.
    case MSG_DESTROY: FreeProp(); break;
    default: break;
    }
    return CBaseObject::MessageHandler(pMessage);
}

void DisplayProp::FreeProp() {
    // Back to the mission's memory pool (g_pMemPool) while there is one.
    if (m_pProp) PropPoolDeleteProp(m_pProp);
    m_pProp = nullptr;
}

void DisplayProp::OnInitialUpdate() {
    // A repeated initial update would otherwise overwrite the pointer and lose the first prop.
    if (m_pProp) return;
    MAm4 placement;
    GetObjectTransform(m_hThisObject, placement);
    // The scale is kept apart because OnRender3D rebuilds the matrix from the object's orientation
    // and position and hands the scale to the prop separately.
    ExtractRenderScaleFromTransform(placement, m_v3Scale);
    const MAv3 translation(placement[3]);
    SetObjectPosition(m_hThisObject, translation);
    MAm4 rotation = placement;
    rotation[3] = MAv4(0.0f, 0.0f, 0.0f, 1.0f);
    SetObjectOrientation(m_hThisObject, &rotation);
    const MAq q = CTestVolume::RotationOf(rotation, 1e-10f);
    // An index outside the mission's prop table makes no prop: the marker stays invisible.
    m_pProp = CMission::GetInstance()->CreateProp(m_hThisObject, m_iPropIndex, translation, q, 0, 0);
    if (m_pProp) AddObjectFlags(m_hThisObject, OF_NOTIFYON3DRENDER);
}

bool DisplayProp::IsDrawn() const {
    if (!m_iVisible || !m_pProp) return false;
    if (ExpertModeOn() && m_iVisible != 2) return false;
    // Any time the mission is not recording counts as replay here, so a marker without the flag is
    // then hidden.
    return CMission::GetInstance()->IsRecording() || (m_iFlags & DPFLAG_DRAW_IN_REPLAY);
}

// Position and orientation are read again at each draw, so a marker moved after its creation
// appears at its current place.
void DisplayProp::OnRender3D() {
    if (!IsDrawn()) return;
    MAm4 world = MAm4::CreateIdentity();
    GetObjectOrientation(m_hThisObject, &world);
    const MAv3 position = GetObjectPosition(m_hThisObject);
    world[3] = MAv4(position[0], position[1], position[2], 1.0f);
    const MAv4 scale(m_v3Scale[0], m_v3Scale[1], m_v3Scale[2], 1.0f);
    m_pProp->OnRender(&world, &scale);
}
