// A dense real matrix for the numerical code: rows x cols, column-major, as the program's
// tables are (vertices n x 3, face tables n x 3 holding 1-based vertex numbers, ...).
// Converts to and from rt::Value without surprises.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/runtime/value.hpp"

namespace rt {

struct Matrix {
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<double> data;  // column-major

  Matrix() = default;
  Matrix(std::size_t r, std::size_t c, double fill = 0.0) : rows(r), cols(c), data(r * c, fill) {}
  // Row-major literal, convenient in tests: Matrix({{1, 2, 3}, {4, 5, 6}}).
  Matrix(std::initializer_list<std::initializer_list<double>> rowsList);

  // A table of r x c written over the storage given: its elements are whatever the storage
  // held, so the caller writes every one; pages the storage already had are used again,
  // neither cleared nor copied.
  static Matrix over(std::vector<double>&& storage, std::size_t r, std::size_t c);

  static Matrix column(const std::vector<double>& v);
  static Matrix row(const std::vector<double>& v);

  double& operator()(std::size_t r, std::size_t c) { return data[r + c * rows]; }
  double operator()(std::size_t r, std::size_t c) const { return data[r + c * rows]; }
  double& operator[](std::size_t i) { return data[i]; }
  double operator[](std::size_t i) const { return data[i]; }
  std::size_t numel() const { return data.size(); }
  bool empty() const { return data.empty(); }

  std::vector<double> col(std::size_t c) const;
  std::vector<double> row_values(std::size_t r) const;
  // Copies the whole matrix (column-major): for building tables row by row, collect the
  // rows first. cols is taken from values when the matrix is empty.
  void append_row(const std::vector<double>& values);
  Matrix rows_of(const std::vector<std::size_t>& zeroBasedRows) const;

  Value to_value() const& { return Value::matrix(rows, cols, data); }
  Value to_value() && { return Value::matrix(rows, cols, std::move(data)); }  // no copy
  static Matrix from_value(const Value& v);  // any numeric/logical 2-D value

  friend bool operator==(const Matrix&, const Matrix&) = default;
};

// A real double table read where it is kept (a Matrix, or a double Value that outlives the
// view), column-major like Matrix: reading a large table of an object costs no copy.
struct MatrixView {
  std::size_t rows = 0;
  std::size_t cols = 0;
  const double* data = nullptr;

  MatrixView() = default;
  MatrixView(const Matrix& m) : rows(m.rows), cols(m.cols), data(m.data.data()) {}  // NOLINT
  // A real double value of at most two dimensions; throws std::invalid_argument otherwise.
  static MatrixView of(const Value& v);

  double operator()(std::size_t r, std::size_t c) const { return data[r + c * rows]; }
  std::size_t numel() const { return rows * cols; }
  bool empty() const { return rows * cols == 0; }
  // Every element, column after column.
  std::span<const double> elements() const { return {data, numel()}; }
  Matrix copy() const;
};

}  // namespace rt
