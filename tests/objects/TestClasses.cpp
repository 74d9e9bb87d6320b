/*
 * Registers three test classes under their base classes, one as a singleton.
 */
#include "ObjectFixture.h"

IMPLEMENT_CREATECLASS(CTestActor, "CBaseObject", 0)
IMPLEMENT_CREATECLASS(CTestNode, "CMissionNode", 0)
IMPLEMENT_CREATECLASS(CTestSingleton, "CMissionNode", CF_SINGLETON)
