// Which of the five languages the console is set to, for the parts of the game that choose
// language-dependent resources. The console setting is read once, when g_Language is made during
// static initialisation; settings the game has no texts for count as English.
#pragma once

enum ELanguage {
    eENGLISH = 0,
    eFRENCH = 1,
    eGERMAN = 2,
    eSPANISH = 3,
    eITALIAN = 4,
};

class CLanguage {
public:
    CLanguage();
    ELanguage GetDefaultLanguage() const { return m_eDefaultLanguage; }
    ELanguage GetLanguage() const { return m_eLanguage; }
    void SetLanguage(ELanguage eLanguage) { m_eLanguage = eLanguage; }

private:
    ELanguage m_eDefaultLanguage;
    ELanguage m_eLanguage;
};

extern CLanguage g_Language;
