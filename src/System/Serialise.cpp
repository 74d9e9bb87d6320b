/*
 * Passes bytes between memory and an IStream, holding a reference on the stream from construction
 * to destruction. Without a stream, as after default or copy construction, nothing is moved and
 * the result is 0.
 */
#include "System/Serialise.h"

SerialiseIn::SerialiseIn(IStream* pStream) : m_pStreamSource(pStream)
{
    if (m_pStreamSource != nullptr)
        m_pStreamSource->AddRef();
}

SerialiseIn::~SerialiseIn()
{
    if (m_pStreamSource != nullptr)
        m_pStreamSource->Release();
}

unsigned SerialiseIn::Serialise(void* pData, unsigned uSize)
{
    if (m_pStreamSource == nullptr || pData == nullptr)
        return 0;
    // A short count is passed on unchanged for the caller to check.
    return m_pStreamSource->Read(pData, uSize);
}

SerialiseOut::SerialiseOut(IStream* pStream) : m_pStreamSource(pStream)
{
    if (m_pStreamSource != nullptr)
        m_pStreamSource->AddRef();
}

SerialiseOut::~SerialiseOut()
{
    if (m_pStreamSource != nullptr)
        m_pStreamSource->Release();
}

unsigned SerialiseOut::Serialise(void* pData, unsigned uSize)
{
    if (m_pStreamSource == nullptr || pData == nullptr)
        return 0;
    return m_pStreamSource->Write(pData, uSize);
}
