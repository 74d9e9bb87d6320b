// TEMPORARY: every actor and logic-node class a mission names exists under its name. Classes whose
// own code has not landed yet are registered here as placeholders: an actor that only keeps its
// record, a node that only switches on and off. Registration is lazy and skips any name the
// registry already knows, so a real class always wins; drop names from the lists as they land.
#pragma once

// Registers the placeholders still missing; returns how many were added.
int MissionRegisterPlaceholders();
