// Models loaded without the table only Tesseract's legacy engine reads.
//
// Every model Tesseract loads parses its built-in table of characters the legacy classifier
// confuses (rn for m, and a great many more) into sorted lists, one insertion at a time. That is
// most of the work of loading a model: 43 of a Chinese model's 66 to 71 ms of CPU, and 43 of the
// English model's 52. Only the legacy engine reads the table, in its classifier and its word
// search; the models here run the LSTM recogniser alone (OEM_LSTM_ONLY, see loadModel), and read
// every line exactly as they do with the table loaded.
//
// The library calls the table's loader through its procedure linkage table, and the dynamic
// linker binds that call to the first definition it finds: this one, since the library is one of
// this module's dependencies and is searched after it. A library built to bind its own calls
// directly keeps calling its own loader, and its models load as before, table and all.

namespace tesseract {

class UNICHARSET;

class UnicharAmbigs {
  public:
    void LoadUniversal(const UNICHARSET& encoderSet, UNICHARSET* unicharset);
};

__attribute__((visibility("default"))) void UnicharAmbigs::LoadUniversal(const UNICHARSET&,
                                                                         UNICHARSET*) {}

}  // namespace tesseract
