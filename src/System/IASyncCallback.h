// The receiver of the system's one asynchronous read: told once, when the read completes or is
// cancelled, with the context it registered.
#pragma once

enum ASYNC_EVENT { ASYNC_COMPLETED = 0, ASYNC_CANCELLED = 1 };

class IASyncCallback {
public:
    virtual void OnASyncEvent(ASYNC_EVENT status, void* pContext) = 0;
    virtual ~IASyncCallback() = default;
};
