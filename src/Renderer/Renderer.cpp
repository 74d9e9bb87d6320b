/*
 * Drives each frame for the front end and keeps the level's light settings. StartOfFrame turns the
 * lighting style and the sun into a direction, a colour and an ambient term, picks a camera matrix
 * and passes both on; EndOfFrame closes the frame and advances the frame counter. DrawObject
 * depends on that counter to handle an object once per frame, and it sets the object-to-world
 * transform, while SendModel submits a model with that matrix. The style and the sun are
 * file-level state shared by all renderers, and choosing a sun also changes the style.
 */
#include "Renderer/Renderer.h"

#include <cmath>
#include <string>

#include "Mission/ObjectApi.h"
#include "Renderer/FrontEnd.h"
#include "Mission/ObjectRecord.h"
#include "Sfx/SfxServices.h"
#include "System/System.h"
#include "hw/trace.h"

IMPLEMENT_RUNTIMECLASS(CRenderer)
static_assert(sizeof(LitInstanceData) <= sizeof(CRenderer::m_UnlitInstance));

namespace {

// Style 1 falls into the default case of PrepareGlobalLighting, so until something is set the
// scene is lit by the sun held in gs_CurrentSun.
DWORD gs_dwGlobalLightingStyle = 1;
_SUN_DIRECTION gs_CurrentSun = SUN_LONDON;

const char* const gs_pszGlobalLightingStyles[15] = {
    "Camera", "Sun",     "Egypt",    "Full",   "None",   "Max",     "London", "Louisiana",
    "Switzerland", "Bangkok1", "Bangkok2", "Egypt", "Monaco1", "Monaco2", "Arena"};

const MAv3 gs_vectSunDirections[MAX_SUN_DIRECTIONS] = {
    MAv3(-0.233298f, 0.913545f, 0.333179f), MAv3(-0.559898f, 0.688477f, -0.458741f),
    MAv3(-0.274560f, 0.96f, -0.054910f),    MAv3(-0.663530f, 0.736286f, -0.132706f),
    MAv3(-0.273725f, 0.952922f, -0.130437f), MAv3(0.431177f, 0.706572f, -0.561108f),
    MAv3(-0.159735f, 0.750282f, 0.641531f), MAv3(0.636382f, 0.659610f, 0.399915f),
    MAv3(0.643241f, 0.529254f, -0.553300f)};

// Indexed by _SUN_DIRECTION; the entries are lighting styles, not colours. SUN_EGYPT (5), for
// example, selects style 17. Each entry is above 4, so every sun gets the default case of
// PrepareGlobalLighting.
const DWORD gs_SunColours[MAX_SUN_DIRECTIONS] = {6, 7, 9, 16, 8, 17, 18, 19, 20};

// The fixed turn of camera-facing objects: 1024 radians reduced to [-pi, pi].
float BillboardAngle() {
    // Subtracts the nearest whole number of turns: 1024 / 2pi is about 162.97, which rounds to 163
    // turns or 1024.159 radians, leaving about -0.159.
    const double kTwoPi = 6.283185307179586;
    return static_cast<float>(1024.0 - kTwoPi * std::floor(1024.0 / kTwoPi + 0.5));
}

HOBJECT CurrentCamera() { return g_pSystem ? g_pSystem->GetCamera() : nullptr; }

} // namespace

DWORD GetGlobalLighting() { return gs_dwGlobalLightingStyle; }

DWORD SetGlobalLighting(DWORD dwStyle) {
    DWORD old = gs_dwGlobalLightingStyle;
    gs_dwGlobalLightingStyle = dwStyle;
    return old;
}

const char* GetGlobalLightingName() {
    return gs_dwGlobalLightingStyle < 15 ? gs_pszGlobalLightingStyles[gs_dwGlobalLightingStyle] : "";
}

void SetSunDirection(_SUN_DIRECTION sun) {
    // An index outside the tables leaves both the sun and the style as they were.
    if (sun < 0 || sun >= MAX_SUN_DIRECTIONS) return;
    gs_CurrentSun = sun;
    // Moves the style along with the sun. A later SetGlobalLighting changes the style alone and
    // leaves the sun's direction in force.
    SetGlobalLighting(gs_SunColours[sun]);
}

_SUN_DIRECTION GetSunID() { return gs_CurrentSun; }

void GetSunDirection(MAv3& vectDirection) {
    vectDirection = gs_vectSunDirections[gs_CurrentSun];
    // The table's x is mirrored on the way out. The overload below does the same, so the two must
    // change together.
    vectDirection.m_Vector[0] = -vectDirection.m_Vector[0];
}

// Writes x, y and z only; w keeps the caller's value, which is why StartOfFrame starts with a
// zeroed direction.
void GetSunDirection(MAv4* pDirection) {
    const MAv3& s = gs_vectSunDirections[gs_CurrentSun];
    pDirection->m_Vector[0] = -s.m_Vector[0];
    pDirection->m_Vector[1] = s.m_Vector[1];
    pDirection->m_Vector[2] = s.m_Vector[2];
}

CRenderer::CRenderer()
    : m_pGifDMA(sceDmaGetChan(2)), m_pVifDMA(sceDmaGetChan(1)), m_scaleNone(1.0f, 1.0f, 1.0f, 0.0f),
      m_lightNULL(0.0f, 0.0f, 0.0f, 0.0f), m_lightAmbient(96.0f, 96.0f, 96.0f, 0.0f) {}

CRenderer::~CRenderer() {
    // CloseDisplay sets both sizes to -1, so a display that was closed explicitly is not reset a
    // second time here.
    if (m_iDisplayHeight != -1 || m_iDisplayWidth != -1) CloseDisplay();
}

int CRenderer::Initialize() {
    hw::trace::Record("Renderer::Initialize");
    initialise_renderer(2);
    InitSfx();
    return 1;
}

int CRenderer::CreateDisplay(int iWidth, int iHeight, int iDepth) {
    hw::trace::Record("CreateDisplay(" + std::to_string(iWidth) + "," + std::to_string(iHeight) + "," +
                      std::to_string(iDepth) + ")");
    m_iDisplayWidth = iWidth;
    m_iDisplayHeight = iHeight;
    return 1;
}

void CRenderer::CloseDisplay() {
    hw::trace::Record("CloseDisplay");
    sceGsResetGraph(0, 0, 2, 1);
    m_iDisplayHeight = m_iDisplayWidth = -1;
}

void CRenderer::OnFrameBegin() { hw::trace::Record("OnFrameBegin"); }
void CRenderer::OnPreLoadWorld() { hw::trace::Record("OnPreLoadWorld"); }
void CRenderer::OnPostLoadWorld() {
    hw::trace::Record("OnPostLoadWorld");
    InitializeLights();
}
void CRenderer::OnEndOf3DRendering() { hw::trace::Record("OnEndOf3DRendering"); }
void CRenderer::OnExitWorld() { hw::trace::Record("OnExitWorld"); }

void CRenderer::PrepareGlobalLighting(MAv4* pDirection, MAv4* pColour, MAv4* pAmbient) {
    // Styles 3 and 4 carry a black directional colour, leaving only the ambient term, at full and
    // half strength. The other styles take their direction from the current sun.
    switch (gs_dwGlobalLightingStyle) {
    case 0:
        GetSunDirection(pDirection);
        *pColour = MAv4(0.9f, 0.9f, 0.9f, 0.0f);
        *pAmbient = MAv4(0.15f, 0.15f, 0.15f, 0.0f);
        break;
    case 3:
        *pDirection = MAv4(1.0f, 0.0f, 0.0f, 0.0f);
        *pColour = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *pAmbient = MAv4(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    case 4:
        *pDirection = MAv4(1.0f, 0.0f, 0.0f, 0.0f);
        *pColour = MAv4(0.0f, 0.0f, 0.0f, 0.0f);
        *pAmbient = MAv4(0.5f, 0.5f, 0.5f, 0.5f);
        break;
    default: // 1, 2 and 5 and above
        GetSunDirection(pDirection);
        *pColour = MAv4(0.75f, 0.75f, 0.63f, 0.0f);
        *pAmbient = MAv4(0.31f, 0.35f, 0.37f, 0.0f);
        break;
    }
}

int CRenderer::StartOfFrame() {
    hw::trace::Record("StartOfFrame");
    MAv4 direction(0.0f, 0.0f, 0.0f, 0.0f), colour, ambient;
    PrepareGlobalLighting(&direction, &colour, &ambient);
    HOBJECT hCamera = CurrentCamera();
    // Overhead mode needs a camera object to hang over; without one the frame uses the ordinary
    // view matrix.
    if (m_bOverheadMode && hCamera) {
        MAv3 p = GetObjectPosition(hCamera);
        // Moves the eye to the origin: the eye sits m_fOverheadHeight above the camera object, so
        // the negated sum is the y offset. This has to happen before the turn, hence down *
        // translate.
        MAm4 translate = MAm4::CreateTranslation(-p.m_Vector[0], -(p.m_Vector[1] + m_fOverheadHeight), -p.m_Vector[2]);
        // Looking straight down, world z up the screen.
        MAm4 down(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        MAm4 worldToCamera = down * translate;
        // The overhead view has a fixed field of view of 60 degrees, given in radians.
        setPerFrameData_renderer(1.04719758f, &worldToCamera, ambient, colour, direction);
    } else {
        // m_fFov is in degrees and is converted here: 60 becomes about 1.047 radians.
        setPerFrameData_renderer(m_fFov * 0.0174532924f, &m_matWorldToCamera, ambient, colour, direction);
    }
    CalculateViewFrustrum();
    return 0;
}

int CRenderer::EndOfFrame() {
    hw::trace::Record("EndOfFrame");
    int n = startFrame_renderer();
    // A change of the shadow setting waits in m_bShadowsPending and takes effect between frames,
    // so one frame does not mix both settings.
    m_bShadowsEnabled = m_bShadowsPending;
    // Makes the stamps left by DrawObject stale, so that objects are accepted again in the next
    // frame.
    CBase::IncreaseFrameCounter();
    // Callers see at most 3: a result of 5 is returned as 3, and 2 stays 2.
    return n < 4 ? n : 3;
}

void CRenderer::SetLight(int iIndex, const _tagLIGHTSOURCE* pLight) {
    if (iIndex < 0 || iIndex > 3 || !pLight) return;
    float* v = &m_vectLights[4 * iIndex];
    v[0] = pLight->vectDirection.m_Vector[0];
    v[1] = pLight->vectDirection.m_Vector[1];
    v[2] = pLight->vectDirection.m_Vector[2];
    v[3] = 1.0f;
    // The light's colour rides in its position record's lanes.
    float* c = &m_rgbaLights[4 * iIndex];
    // Only the upper end is limited: 200 becomes 127, while a negative value passes through
    // unchanged.
    for (int k = 0; k < 4; ++k) c[k] = pLight->vectPosition.m_Vector[k] > 127.0f ? 127.0f : pLight->vectPosition.m_Vector[k];
}

void CRenderer::SendModel(RendererModel* pModel, unsigned long uClip) {
    static const MAv4 s_scale(1.0f, 1.0f, 1.0f, 0.0f);
    char clip;
    // Overhead mode forces clipping whatever the clip mode says. Only when neither CLIP_NONE nor
    // CLIP_ALL is set does the caller's uClip count, and then just its low byte: 0x100 gives 0.
    if (m_bOverheadMode) clip = 1;
    else if (m_ClipMode == CLIP_NONE) clip = 0;
    else if (m_ClipMode == CLIP_ALL) clip = 1;
    else clip = static_cast<char>(uClip & 0xFF);
    if (m_bLightingEnabled) {
        // One static record is refilled on every call and points at m_matObjectToWorld rather than
        // holding a copy, so it describes only the latest submission.
        static NormalInstanceData s_normal;
        s_normal.instanceToWorld = &m_matObjectToWorld;
        s_normal.scale = &s_scale;
        s_normal.closestZ = 0.0f;
        s_normal.clip = clip;
        addNormalInstance_renderer(pModel, &s_normal);
    } else {
        // With lighting off, the three lights are zero and a flat ambient of 96 in each channel
        // gives the model an even brightness.
        static const MAv4 s_zero(0.0f, 0.0f, 0.0f, 0.0f), s_flat(96.0f, 96.0f, 96.0f, 0.0f);
        static LitInstanceData s_lit;
        s_lit.instanceToWorld = &m_matObjectToWorld;
        s_lit.scale = &s_scale;
        s_lit.light1Direction = s_lit.light2Direction = s_lit.light3Direction = &s_zero;
        s_lit.light1Colour = s_lit.light2Colour = s_lit.light3Colour = &s_zero;
        s_lit.ambientColour = &s_flat;
        s_lit.closestZ = 0.0f;
        s_lit.clip = clip;
        addLitInstance_renderer(pModel, &s_lit);
    }
}

void CRenderer::DrawObject(_tagOBJECT* pObject) {
    if (pObject->uFrameReference == CBase::m_uCurrentFrame) return;
    // Stamped before the flag test, so an object skipped for bit 0 also counts as handled;
    // clearing the bit later in the same frame does not bring it in.
    pObject->uFrameReference = CBase::m_uCurrentFrame;
    if (pObject->uFlags & 1) return;
    MAm4 m = pObject->matOrientation;
    if (pObject->uFlags & 4) {
        float a = BillboardAngle(), c = std::cos(a), s = std::sin(a);
        MAm4 r(c, 0.0f, s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        // Without a camera, F stays the object's own orientation.
        MAm4 f = pObject->matOrientation;
        if (HOBJECT hCamera = CurrentCamera()) {
            MAv3 cam = GetObjectPosition(hCamera);
            // Only x and z enter the direction, so the object turns about the vertical and does
            // not tilt towards a higher or lower camera. An offset of (3, 4) has length 5 and
            // gives d = (0.6, 0, 0.8).
            float dx = cam.m_Vector[0] - pObject->vectPosition.m_Vector[0];
            float dz = cam.m_Vector[2] - pObject->vectPosition.m_Vector[2];
            float l = std::sqrt(dx * dx + dz * dz);
            if (l > 0.0f) dx /= l, dz /= l;
            // Columns (up x d), up and d, stored by rows.
            f = MAm4(dz, 0.0f, dx, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -dx, 0.0f, dz, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        }
        // O first, then R, then F.
        m = f * r * pObject->matOrientation;
    }
    // The product's own translation is replaced by the object's position; only the w it arrived at
    // is kept.
    float w = m[3].m_Vector[3];
    m[3] = MAv4(pObject->vectPosition.m_Vector[0], pObject->vectPosition.m_Vector[1], pObject->vectPosition.m_Vector[2], w);
    SetTransform(TRANSFORM_OBJECTTOWORLD, m);
}
