'use strict';
// Paths of the built add-ons that the node suites load, and what several
// suites share.
const assert = require('node:assert/strict');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const buildDir = process.env.KUV_BUILD_DIR
  ? path.resolve(process.env.KUV_BUILD_DIR)
  : path.join(root, 'build');

// The error a promise rejects with; fails the test when it resolves.
async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the promise resolved');
}

module.exports = {
  rejection,
  root,
  addonPath: path.join(buildDir, 'kuv_binding_node.node'),
  probePath: path.join(buildDir, 'tests', 'kuv_binding_node_probe.node'),
};
