// The MEX gateway of the isochronal projection plug-in:
//   [triangles, points, source] = isoline_mex(P0, latitude, northangle, n, faces, X, Y, Z)
// It checks what it reads, creates the three outputs and hands the arrays to the
// computation. Errors go to the host through mexErrMsgTxt, raised only once every C++
// object of the call is gone (the host may unwind or jump out of it).
#include <cstdio>
#include <exception>

#include "mex.h"
#include "plugins/isoline/isolineprojection.hpp"

namespace {

// The message of the last refusal; the host calls one entry at a time.
char message[256];

const char* refuse(const char* text) {
  std::snprintf(message, sizeof message, "%s", text);
  return message;
}

bool realdouble(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a);
}

// Returns the error text, or nullptr when the outputs were made.
const char* project(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 8) return "Eight inputs required.";
  if (nlhs != 3) return "Three outputs required.";
  for (int i = 0; i < 8; ++i)
    if (!realdouble(prhs[i])) {
      std::snprintf(message, sizeof message, "Input %d must be a real double array.", i + 1);
      return message;
    }
  if (mxGetNumberOfElements(prhs[0]) < 3) return "The view point (input 1) needs three values.";
  for (int i = 1; i < 4; ++i)
    if (mxGetNumberOfElements(prhs[i]) < 1) {
      std::snprintf(message, sizeof message, "Input %d needs a value.", i + 1);
      return message;
    }
  try {
    gn::IsolineInput in;
    const double* p0 = mxGetPr(prhs[0]);
    in.P0 = {p0[0], p0[1], p0[2]};
    in.latitude = mxGetPr(prhs[1])[0];
    in.northAngle = mxGetPr(prhs[2])[0];
    in.n = mxGetPr(prhs[3])[0];
    in.faces = mxGetPr(prhs[4]);
    in.nf = mxGetM(prhs[4]);
    in.faceCols = mxGetN(prhs[4]);
    in.X = mxGetPr(prhs[5]);
    in.Y = mxGetPr(prhs[6]);
    in.Z = mxGetPr(prhs[7]);
    in.nv = mxGetNumberOfElements(prhs[5]);
    in.ny = mxGetNumberOfElements(prhs[6]);
    in.nz = mxGetNumberOfElements(prhs[7]);
    const gn::IsolineShape shape = gn::isolineshape(in);
    plhs[0] = mxCreateDoubleMatrix(shape.rows1, 3, mxREAL);
    plhs[1] = mxCreateDoubleMatrix(shape.rows2, 3, mxREAL);
    plhs[2] = mxCreateDoubleMatrix(shape.rows1, 1, mxREAL);
    gn::isolineprojection(in, mxGetPr(plhs[0]), mxGetPr(plhs[1]), mxGetPr(plhs[2]), "toto.txt");
  } catch (const std::exception& e) {
    return refuse(e.what());
  } catch (...) {
    return refuse("isoline_mex failed.");
  }
  return nullptr;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (const char* error = project(nlhs, plhs, nrhs, prhs)) mexErrMsgTxt(error);
}
