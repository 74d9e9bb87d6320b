// The score screen: the front-end project "FRONTEND\\SCORE\\SCORE.FEP" that the scoring state
// draws over the game, its sprite routine and its message handler, which answers each text and
// state the project asks for from the scoring state on top of the stack.
#pragma once

#include "felib/Source/feTypes.h"

class IFrontend;
class CScoringState;
struct SCompiledTsdHeader;

constexpr const char* SCORE_PROJECT = "FRONTEND\\SCORE\\SCORE.FEP";

IFrontend* InitaliseScoreMenu(SCompiledTsdHeader*& pSpriteSet);
// Frees the screen and its sprite set, and reports, once, the sprites that were not drawn because
// their set has no material for them (a damaged set, or a project that names a texture or glyph
// the set lacks) with how many there were.
void ReleaseScoreMenu(IFrontend*& pFrontend, SCompiledTsdHeader*& pSpriteSet);
void ScoreDrawMenuSprite(FE_SPRITE* pSprite, externalTextureInfo* pInfo);
void ScoreMessageHandler(unsigned short message, unsigned short item, unsigned short* pData);
// The texture of the in-play sprite set that stands for project texture t (arena game 9, arena
// editor 5, else 4 for texture 4); -1 when the score screen's own set draws it.
int ScoreSpriteTexture(unsigned texture, int missionType);
// The scoring state the handler answers for (the one running, else none).
void SetScoreScreenState(CScoringState* pState);
