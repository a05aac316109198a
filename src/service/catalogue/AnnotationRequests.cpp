#include "service/catalogue/AnnotationRequests.h"

namespace Tessel::Vela::Service {

using namespace Network;

bool GetARAnnotationListRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    Query.Set("pageNum", std::to_string(PageNum));
    Query.Set("pageSize", std::to_string(PageSize));
    return Get("https://" + GetDomain() + "/cls/arannotations", ApiSecret, &Query, std::move(completed),
               std::move(progress));
}

bool GetARAnnotationRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    return Get("https://" + GetDomain() + "/cls/arannotation/" + (ID.empty() ? "---" : ID), ApiSecret, &Query,
               std::move(completed), std::move(progress));
}

bool CreateARAnnotationRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    Query.Set("name", Name);
    BytesTable files;
    files.Set("tvaFile", TvaFile);
    if (MetaFile.OnSome()) files.Set("metaFile", MetaFile.Value());
    return Post("https://" + GetDomain() + "/cls/arannotation", ApiSecret, &Query, &files, std::move(completed),
                std::move(progress));
}

bool UpdateARAnnotationRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    Query.Set("name", Name);
    if (RemoveMetaFile) Query.Set("removeMetaFile", "true");
    BytesTable files;
    if (TvaFile.OnSome()) files.Set("tvaFile", TvaFile.Value());
    if (MetaFile.OnSome()) files.Set("metaFile", MetaFile.Value());
    return Put("https://" + GetDomain() + "/cls/arannotation/" + (ID.empty() ? "-" : ID), ApiSecret, &Query, nullptr,
               &files, std::move(completed), std::move(progress));
}

bool DeleteARAnnotationRequest::Send(FinishedCallback completed, ProgressCallback progress) {
    return Delete("https://" + GetDomain() + "/cls/arannotation/" + (ID.empty() ? "---" : ID), ApiSecret, &Query,
                  std::move(completed), std::move(progress));
}

}  // namespace Tessel::Vela::Service
