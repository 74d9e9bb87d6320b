// TEMPORARY: see Input.h.
#include "System/Input.h"

#include "hw/trace.h"

CInput::CInput() = default;
CInput::~CInput() = default;

void CInput::Initialize() { hw::trace::Record("CInput::Initialize"); }
void CInput::FrameUpdate() { hw::trace::Record("CInput::FrameUpdate"); }
void CInput::Shutdown() { hw::trace::Record("CInput::Shutdown"); }
