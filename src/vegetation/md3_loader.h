#pragma once

class model_instance;

// Reads the MD3 model path + "/" + file into model, with one mesh per surface
// and each surface's skin loaded through load_image. Returns false, with one
// error line naming the file and leaving the model as it was, when the file
// cannot be opened or is not a well-formed version-15 MD3 file.
bool load_md3(const char* path, const char* file, model_instance* model);
