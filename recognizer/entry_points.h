#pragma once
// The engine's eleven entry points. The shared library reaches them only through its ordinal
// table (export_table.cpp); tests of the engine's static library call them directly.

#include "orvolib.h"

extern "C" {

RecognizerImage* RecognizerCreateImage(int rows, int cols, int pool);
void RecognizerDrawImageFeatures(RecognizerLineCallback callback, void* user);
int RecognizerDrawMatches(int passThrough, RecognizerMatch* list, int outlineOnly,
                          RecognizerLineCallback callback, void* user);
void RecognizerFreePool(int pool);
RecognizerFeature* RecognizerGetFeatureList();
RecognizerModel* RecognizerGetModelList();
int RecognizerLoadLibrary(const char* path, RecognizerProgressCallback progress, void* user);
RecognizerMatch* RecognizerAddModel(RecognizerImage* image, int noUpsample);
int RecognizerSaveLibrary(const char* path);
RecognizerMatch* RecognizerRecognize(RecognizerImage* image, int featuresOnly);
int RecognizerSetSearchParams(int maxChecks, float threshold);

}  // extern "C"
