import { bench, describe } from 'vitest';
import { mergeGameList } from '../../../../data/library/games';
import { makeLibrary } from '../../../../testing/library';
import { bookMetrics, caseGeometry, fillShelves } from './bookMetrics';
import { extractCloth, SAMPLE_HEIGHT, SAMPLE_WIDTH } from './clothColour';

// The shared 5,000-game fixture, as the bookshelf sees it in "All games".
const fixture = makeLibrary(5000);
const games = mergeGameList(fixture.library.games, fixture.installed, fixture.battlenet);
const geometry = caseGeometry(1920, 1080);

// A cover sample: a noisy mix of hues and greys, every pixel opaque.
const pixels = new Uint8ClampedArray(SAMPLE_WIDTH * SAMPLE_HEIGHT * 4);
for (let i = 0; i < pixels.length; i += 4) {
  pixels[i] = (i * 37) % 256;
  pixels[i + 1] = (i * 11) % 256;
  pixels[i + 2] = (i * 5) % 256;
  pixels[i + 3] = 255;
}

describe('bookshelf, 5,000 games', () => {
  bench('metrics and filling', () => {
    const sizes = bookMetrics(games);
    fillShelves(
      games.map((g) => sizes.get(g.app_id)!.thickness * geometry.unit),
      1920,
      geometry.sideMargin,
      geometry.gap,
    );
  });
  bench('cloth extraction of one 24 × 36 sample', () => {
    extractCloth(pixels);
  });
});
