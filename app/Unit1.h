// The main window: the command strip on the left, the loaded PNG drawn on the
// window, the alpha mask in the image box on the right.
#pragma once

#include "png/pngimage.h"
#include "toolkit/forms/dialogs.h"
#include "toolkit/forms/forms.h"

class TForm1 : public TForm {
public:
    TOOLKIT_CLASS_NAME(TForm1)
    explicit TForm1(TComponent* owner);

    TPanel* Panel1;
    TImage* Image3;  // decoration
    TImage* Image1;  // the about button
    TLabel* Label1;  // Load PNG
    TLabel* Label2;  // Make Mask
    TLabel* Label4;  // Save Mask
    TLabel* Label5;  // Clear
    TImage* im2;     // the mask
    TOpenPictureDialog* op;
    TSavePictureDialog* sd;

    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void Label1Click(TObject* sender);
    void Label2Click(TObject* sender);
    void Label4Click(TObject* sender);
    void Label5Click(TObject* sender);
    void Image1Click(TObject* sender);

    // Reads the PNG file into SourcePng and draws it, as "Load PNG" does
    // with the file chosen; the open dialog starts in the file's folder with
    // the file selected from then on. Used for dropped files too.
    void LoadPng(const std::string& fileName);
    // LoadPng once the message loop runs, with the window up: the file named
    // on the command line.
    void LoadPngAtStart(const std::string& fileName);

private:
    std::string LoadedFile_;  // what SourcePng was last read from
    std::string MaskFile_;    // what the mask in im2 was made from
    TLabel* MakeCommand(int top, const char* caption, const char* keys, void (TForm1::*handler)(TObject*));
};

extern TForm1* Form1;

// The working objects, alive from FormCreate to FormDestroy.
extern TPNGObject* SourcePng;  // the loaded image
extern TBitmap* WorkBitmap;    // scratch of the mask extraction
extern TBitmap* MaskBitmap;    // the finished mask
