// The record reader of a project file: a cursor over one buffer that never reads past its end.
// A read that does not fit clears its destination, copies nothing and marks the reader failed,
// so that the loader can stop where the file went wrong and keep what it read before.
#pragma once

#include <cstring>

#include "felib/Source/feTypes.h"

class CfeReader {
public:
    CfeReader(const u8* buffer, u32 size, u32 cursor = 0) : m_pBuffer(buffer), m_uSize(size), m_uCursor(cursor) {}

    // LoadData: n bytes into destination; returns n, or 0 (and fails) when they are not there.
    u32 LoadData(void* destination, u32 n) {
        std::memset(destination, 0, n);
        if (m_bFailed || n > m_uSize - m_uCursor || m_uCursor > m_uSize) {
            m_bFailed = true;
            return 0;
        }
        std::memcpy(destination, m_pBuffer + m_uCursor, n);
        m_uCursor += n;
        return n;
    }
    template <class T> T Read() {
        T v;
        LoadData(&v, sizeof v);
        return v;
    }
    bool Failed() const { return m_bFailed; }
    void Fail() { m_bFailed = true; }
    u32 Cursor() const { return m_uCursor; }
    u32 Size() const { return m_uSize; }

private:
    const u8* m_pBuffer;
    u32 m_uSize;
    u32 m_uCursor;
    bool m_bFailed = false;
};
