#include "service/catalogue/CLS.h"

#include "service/catalogue/AnnotationRequests.h"
#include "service/catalogue/CatalogueResults.h"
#include "service/Network/WebResultExtension.h"
#include "service/catalogue/RequestWrapper.h"

#include <limits>

namespace Tessel::Vela::Service {

using namespace Network;

namespace {

AnnotationData ToAnnotationData(const ARAnnotation& annotation) {
    return AnnotationData{annotation.arannotationId, annotation.name, annotation.tvaUrl, annotation.metaUrl};
}

// Sends a request answered by one annotation set and reports it.
template <class Result, class Request>
void SendForAnnotation(std::shared_ptr<Request> request, CLS::AnnotationCallback callback) {
    WebResultExtension::Send<Result>(request, [callback = std::move(callback)](std::shared_ptr<Result> result) {
        if (!callback) return;
        if (!result || result->StatusCode() != 0 || result->result.OnNone()) {
            callback(Optional<AnnotationData>::CreateNone());
            return;
        }
        callback(Optional<AnnotationData>::CreateSome(ToAnnotationData(result->result.Value())));
    });
}

template <class Result, class Request> void SendForDone(std::shared_ptr<Request> request, CLS::DoneCallback callback) {
    WebResultExtension::Send<Result>(request, [callback = std::move(callback)](std::shared_ptr<Result> result) {
        if (callback) callback(result && result->StatusCode() == 0);
    });
}

}  // namespace

void CLS::Prepare(std::function<void(bool)> done) const {
    RequestWrapper::ForCLS(isStudio, Info.VersionString, settings)(std::move(done));
}

void CLS::GetAnnotationList(AnnotationListCallback callback, Optional<PageInfo> page) const {
    Prepare([info = Info, settings = settings, page, callback = std::move(callback)](bool ready) {
        using Items = Optional<std::vector<AnnotationData>>;
        if (!ready) {
            if (callback) callback(Items::CreateNone(), Optional<PageInfo>::CreateNone());
            return;
        }
        auto request = MakeServiceRequest<GetARAnnotationListRequest>(info, settings);
        request->PageNum = page.OnSome() ? page.Value().No : 1;
        request->PageSize = page.OnSome() ? page.Value().Size : std::numeric_limits<std::int32_t>::max();
        WebResultExtension::Send<GetARAnnotationListResult>(request, [callback](
                                                                         std::shared_ptr<GetARAnnotationListResult>
                                                                             result) {
            if (!callback) return;
            if (!result || result->StatusCode() != 0 || result->result.OnNone()) {
                callback(Items::CreateNone(), Optional<PageInfo>::CreateNone());
                return;
            }
            const ARAnnotationList& answer = result->result.Value();
            std::vector<AnnotationData> list;
            for (const auto& annotation : answer.arannotations) list.push_back(ToAnnotationData(annotation));
            const PageInfo answered{answer.page.pageNum, answer.page.pageSize, answer.page.total, answer.page.pages};
            callback(Items::CreateSome(std::move(list)), Optional<PageInfo>::CreateSome(answered));
        });
    });
}

void CLS::GetAnnotation(const AnnotationData& data, AnnotationCallback callback) const {
    Prepare([info = Info, settings = settings, id = data.ID, callback = std::move(callback)](bool ready) {
        if (!ready) {
            if (callback) callback(Optional<AnnotationData>::CreateNone());
            return;
        }
        auto request = MakeServiceRequest<GetARAnnotationRequest>(info, settings);
        request->ID = id;
        SendForAnnotation<GetARAnnotationResult>(request, callback);
    });
}

void CLS::CreateAnnotation(const Optional<std::string>& name, const std::string& tva,
                           AnnotationCallback callback) const {
    Prepare([info = Info, settings = settings, name = name.ValueOrDefault(std::string()), tva,
             callback = std::move(callback)](bool ready) {
        if (!ready) {
            if (callback) callback(Optional<AnnotationData>::CreateNone());
            return;
        }
        auto request = MakeServiceRequest<CreateARAnnotationRequest>(info, settings);
        request->Name = name;
        request->TvaFile = tva;  // std::string already holds the UTF-8 bytes
        SendForAnnotation<CreateARAnnotationResult>(request, callback);
    });
}

void CLS::UpdateAnnotationName(const AnnotationData& data, const std::string& name, DoneCallback callback) const {
    Prepare([info = Info, settings = settings, id = data.ID, name, callback = std::move(callback)](bool ready) {
        if (!ready) {
            if (callback) callback(false);
            return;
        }
        auto request = MakeServiceRequest<UpdateARAnnotationRequest>(info, settings);
        request->ID = id;
        request->Name = name;
        SendForDone<UpdateARAnnotationResult>(request, callback);
    });
}

void CLS::UpdateAnnotation(const AnnotationData& data, const std::string& tva, const Optional<std::string>& meta,
                           AnnotationCallback callback) const {
    Prepare([info = Info, settings = settings, data, tva, meta, callback = std::move(callback)](bool ready) {
        if (!ready) {
            if (callback) callback(Optional<AnnotationData>::CreateNone());
            return;
        }
        auto request = MakeServiceRequest<UpdateARAnnotationRequest>(info, settings);
        request->ID = data.ID;
        request->Name = data.Name;
        request->TvaFile = Optional<std::string>::CreateSome(tva);
        if (meta.OnSome()) {
            request->MetaFile = meta;
            request->RemoveMetaFile = meta.Value().empty();
        }
        SendForAnnotation<UpdateARAnnotationResult>(request, callback);
    });
}

void CLS::DeleteAnnotation(const AnnotationData& data, DoneCallback callback) const {
    Prepare([info = Info, settings = settings, id = data.ID, callback = std::move(callback)](bool ready) {
        if (!ready) {
            if (callback) callback(false);
            return;
        }
        auto request = MakeServiceRequest<DeleteARAnnotationRequest>(info, settings);
        request->ID = id;
        SendForDone<DeleteARAnnotationResult>(request, callback);
    });
}

}  // namespace Tessel::Vela::Service
