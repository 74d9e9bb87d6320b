/*
 * Each way of setting or extending the string goes through Assign, which builds the joined text in
 * a new buffer before it frees the old one.
 */
#include "System/CString.h"

#include <cstring>

#include "System/Heap/Heap.h"

CString::CString(const char* psz) { Assign(psz, nullptr); }
CString::CString(const CString& s) { Assign(s.m_pszContents, nullptr); }
CString::~CString() { DeleteContents(); }

CString& CString::operator=(const char* psz) {
    Assign(psz, nullptr);
    return *this;
}
CString& CString::operator=(const CString& s) {
    Assign(s.m_pszContents, nullptr); // to itself: copied before the old buffer is freed
    return *this;
}
CString& CString::operator+=(const char* psz) {
    Assign(m_pszContents, psz);
    return *this;
}
CString& CString::operator+=(const CString& s) {
    Assign(m_pszContents, s.m_pszContents);
    return *this;
}
CString CString::operator+(const char* psz) const {
    CString r(*this);
    r += psz;
    return r;
}
CString CString::operator+(const CString& s) const {
    CString r(*this);
    r += s;
    return r;
}

void CString::DeleteContents() {
    // The fields are reset so that the destructor, after an explicit call, does not hand the same
    // pointer to HeapFree again.
    HeapFree(m_pszContents);
    m_pszContents = nullptr;
    m_dwLength = 0;
}

void CString::Assign(const char* a, const char* b) {
    size_t la = a ? std::strlen(a) : 0, lb = b ? std::strlen(b) : 0;
    // The extra byte holds the terminator: "ab" and "cde" ask for 2 + 3 + 1 = 6 bytes, and two
    // null operands still get 1.
    auto* p = static_cast<char*>(HeapAllocate(static_cast<unsigned>(la + lb + 1), 16));
    if (!p) return;
    if (la) std::memcpy(p, a, la);
    if (lb) std::memcpy(p + la, b, lb);
    p[la + lb] = 0;
    HeapFree(m_pszContents);
    m_pszContents = p;
    m_dwLength = static_cast<DWORD>(std::strlen(p));
}
