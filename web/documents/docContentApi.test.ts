import { describe, expect, it } from "vitest";
import { ApiError } from "../core/apiError";
import {
  CONFLICT_TEXT,
  DocConflictError,
  INVALID_UPLOAD_TEXT,
  InvalidUploadRefError,
  saveError,
  TOO_MANY_IMAGES_TEXT,
} from "./docContentApi";

describe("saveError", () => {
  it.each([
    [
      409,
      { error: { code: "version_conflict", current_version: 12 } },
      DocConflictError,
      CONFLICT_TEXT,
      { currentVersion: 12 },
    ],
    [
      409,
      { error: { code: "version_conflict" } },
      DocConflictError,
      CONFLICT_TEXT,
      { currentVersion: undefined },
    ],
    [409, { error: "conflict" }, DocConflictError, CONFLICT_TEXT, { currentVersion: undefined }],
    [
      400,
      { error: { code: "invalid_upload_ref", details: { upload_id: "up_1" } } },
      InvalidUploadRefError,
      INVALID_UPLOAD_TEXT,
      { uploadId: "up_1" },
    ],
    [
      400,
      { error: { code: "invalid_upload_ref" } },
      InvalidUploadRefError,
      INVALID_UPLOAD_TEXT,
      { uploadId: undefined },
    ],
    [
      400,
      { error: { code: "too_many_upload_refs", message: "x" } },
      ApiError,
      TOO_MANY_IMAGES_TEXT,
      { status: 400 },
    ],
    [
      400,
      { error: { code: "bad_request", message: "content must be a text" } },
      ApiError,
      "content must be a text",
      { status: 400 },
    ],
    [403, { error: "No" }, ApiError, "No", { status: 403 }],
    [500, undefined, ApiError, "Error 500", { status: 500 }],
  ])("%s %j", (status, body, type, message, fields) => {
    const error = saveError(status, body);
    expect(error).toBeInstanceOf(type);
    expect(error.message).toBe(message);
    expect(error).toMatchObject(fields);
  });
});
