import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { placesReached } from './walkPlaces.mjs';

// Sorted by name, as the Lounge lists games: "b" and "d" are names several games share.
const NAMES = ['a', 'b', 'b', 'b', 'c', 'd', 'd', 'e'];
const ALONG = ['ArrowRight', 'ArrowLeft'];
const right = (name) => ['ArrowRight', name];
const left = (name) => ['ArrowLeft', name];
const down = (name) => ['ArrowDown', name];
const up = (name) => ['ArrowUp', name];

describe('the places a walk can have reached', () => {
  const cases = [
    ['steps along into a run of one name', 0, 1, [right('b'), right('b')], [2]],
    ['steps along through a run and out of it', 0, 1, [right('b'), right('b'), right('b'), right('c')], [4]],
    ['a row move that lands in a run could be any game of it', 0, 1, [down('b')], [1, 2, 3]],
    ['a step along out of that run pins it', 0, 1, [down('b'), right('c')], [4]],
    ['a row move lands only ahead of the walk', 0, 1, [right('b'), right('b'), down('b')], [3]],
    ['walking back from the end', 7, -1, [left('d'), left('d'), up('b')], [1, 2, 3]],
    ['walking back out of a run', 7, -1, [left('d'), left('d'), up('b'), left('a')], [0]],
    ['a step that does not fit the list', 0, 1, [right('c')], []],
    ['a move after which no game was focused', 0, 1, [right('b'), down(null)], []],
    ['no moves', 0, 1, [], [0]],
  ];
  for (const [name, from, step, visited, want] of cases) {
    it(name, () => {
      assert.deepEqual(placesReached(NAMES, { from, step, along: ALONG, visited }), want);
    });
  }

  // Rows of three: a b b | b c d | d e.
  const rows = [
    ['a row move goes a row on', 0, 1, [down('b')], [3]],
    ['and back', 7, -1, [left('d'), up('b')], [3]],
    ['a row move whose name is not a row on falls back to the run', 0, 1, [right('b'), down('b')], [2, 3]],
  ];
  for (const [name, from, step, visited, want] of rows) {
    it(`${name}, in rows of three`, () => {
      assert.deepEqual(placesReached(NAMES, { from, step, along: ALONG, across: 3, visited }), want);
    });
  }
});
