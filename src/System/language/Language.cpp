/*
 * Translates the console's language code into both the default and the current language;
 * SetLanguage later moves only the current one.
 */
#include "System/language/Language.h"

#include "sce/libscf.h"

CLanguage g_Language;

CLanguage::CLanguage() {
    switch (sceScfGetLanguage()) {
    case SCE_FRENCH_LANGUAGE: m_eDefaultLanguage = eFRENCH; break;
    case SCE_GERMAN_LANGUAGE: m_eDefaultLanguage = eGERMAN; break;
    case SCE_SPANISH_LANGUAGE: m_eDefaultLanguage = eSPANISH; break;
    case SCE_ITALIAN_LANGUAGE: m_eDefaultLanguage = eITALIAN; break;
    default: m_eDefaultLanguage = eENGLISH; break;
    }
    m_eLanguage = m_eDefaultLanguage;
}
