// The about box: a picture and a few lines of text; a click hides it.
#pragma once

#include "toolkit/forms/forms.h"

class TForm2 : public TForm {
public:
    TOOLKIT_CLASS_NAME(TForm2)
    explicit TForm2(TComponent* owner);

    TImage* Image1;
    TMemo* Memo1;

    void FormClick(TObject* sender);
    void Image1Click(TObject* sender);
};

extern TForm2* Form2;
