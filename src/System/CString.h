// A plain heap string: every change makes a new buffer of the exact size on the game heap, and a
// failed allocation leaves the string as it was.
#pragma once

#include "system/Types.h"

class CString {
public:
    CString() = default;
    CString(const char* psz);
    CString(const CString& s);
    virtual ~CString();
    CString& operator=(const char* psz);
    CString& operator=(const CString& s);
    CString& operator+=(const char* psz);
    CString& operator+=(const CString& s);
    CString operator+(const char* psz) const;
    CString operator+(const CString& s) const;
    void DeleteContents();
    BOOL IsEmpty() const { return !m_pszContents || !*m_pszContents; }
    DWORD GetLength() const { return m_dwLength; }
    const char* GetString() const { return m_pszContents ? m_pszContents : ""; }
    void Print() const {}

private:
    // Replaces the contents with a + b (either may be null) in a fresh buffer.
    void Assign(const char* a, const char* b);

    DWORD m_dwLength = 0;
    char* m_pszContents = nullptr;
};
