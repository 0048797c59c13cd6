#pragma once
// The change review (F10, or the exit page's item 9) and the "Last modified" dialog: lists of
// the changed settings and of the last saved ones, each over the page being worked on.

#include "frontend/model/page_node.h"

PAGE_NODE* BuildSaveReviewDialog();
// Builds the review again and shows it with its "Ok" focused.
void ShowSaveReviewDialog();
// The review's "Ok": writes the settings, then the log, and ends setup with a reset.
void CommitSaveReview(PAGE_ITEM* item);
// "Cancel" of both dialogs.
void ReturnToPreviousPage(PAGE_ITEM* item);
PAGE_NODE* BuildLastModifiedDialog();
void OpenLastModifiedDialog(PAGE_ITEM* item);
// Frees both dialogs and their lines (the end of a setup run).
void FreeReviewDialogs();
