#pragma once
// The library: models and their keypoints, and the view lists that join keypoints showing the
// same model point (a keypoint of a newly trained image joins the view list of the library
// keypoint it matched).
//
// View lists are kept in age order, oldest member first; the oldest member is the head. A library
// read back from its file, which records only each keypoint's head, therefore has exactly the
// lists it was saved with.

#include "orvolib.h"

namespace orvo::recognizer {

// Frees POOL_LIBRARY and POOL_TREE and forgets every model, keypoint, the tree, the next model id
// and the ready flag: the engine is empty and not ready, as at start-up.
void ResetLibrary();

// Number of members of the view list `feature` belongs to.
int ViewListLength(const RecognizerFeature* feature);

// Links every library keypoint into its head's view list (viewHead must be set), members in age
// order. The library list is newest first, so age order is its reverse.
void RelinkViewLists();

}  // namespace orvo::recognizer
