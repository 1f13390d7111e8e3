#include "document/camera_views.h"

#include "foundation/keyword_object.h"

CameraViewList::CameraViewList()
{
    views_.step = 10;
}

CameraViewList::~CameraViewList()
{
    clearViews();
}

void CameraViewList::clearViews()
{
    for (KeywordObject* view : views_)
        delete view;
    views_.count = 0;
}
