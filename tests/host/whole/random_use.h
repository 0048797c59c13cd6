#pragma once
// Random use of the whole setup: a seeded stream of keys and pointer actions fed to the
// graphical setup over the board's pages, in as many sessions as it takes (a session the
// stream leaves, by Esc or a save, is entered again). Between sessions the variable store is
// compared with the one before: only a save, or a variable that the setup writes as soon as
// it is changed, may change a non-volatile variable.

#include <stdio.h>

#include <string>
#include <vector>

#include "platform/uefi/types.h"
#include "tests/fake/variables.h"

struct RandomUseResult {
  UINT64 events = 0;
  UINT64 sessions = 0;
  UINT64 saves = 0;
  // One line for each variable that changed outside a save: its name and the session.
  std::vector<std::string> unsavedChanges;
  double seconds = 0;
  // The pool that the product holds between sessions, after the first and after the last: a
  // leak shows as growth that goes on however long the run.
  UINTN poolAfterFirst = 0;
  UINTN poolAfterLast = 0;
  // With screen digests asked for: every step's screen, folded in order. Two builds that
  // draw the same pixels for the same stream agree on it.
  UINT64 screenDigest = 0;
};

struct RandomUseOptions {
  // A line for every session goes here as it ends.
  FILE* progress = nullptr;
  bool screenDigests = false;
  // With a session's number (from 1): its steps, and what each changed in the store, go to
  // stderr.
  UINT64 traceSession = 0;
};

// The stored variables that the setup writes at once, outside a save: the language chosen in
// the top bar, the user defaults saved on request, the favourites list and its delete-all
// marker, the event log, the front page's layout. (A confirmed internet update also turns the
// network items on in "Setup": that one byte is allowed along with its request.)
bool WrittenAtOnce(std::u16string_view name);

// A line, as in `unsavedChanges`, for each non-volatile variable that differs between the two
// stores and that only a save may change.
void CompareStores(const std::vector<FakeVariables::Variable>& before,
                   const std::vector<FakeVariables::Variable>& after, UINT64 session,
                   std::vector<std::string>* changes);

RandomUseResult RunRandomUse(UINT64 seed, UINT64 events, const RandomUseOptions& options = {});
