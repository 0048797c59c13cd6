#pragma once
// A tab's page slides in from the right while the page shown before fades out.

// Ends the running slides of the page shown and the one shown before it, at once.
void StopFormPageSlides();
// The page shown slides in and the one shown before it fades out.
void SlideFormPages();
