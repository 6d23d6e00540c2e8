import { screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StoreAbout } from '../../../../data/library/types';
import { battlenetGame } from '../../../../testing/builders';
import { removeFakeBridge } from '../../../../testing/fakeBridge';
import { freshPage, renderPage } from '../../../../testing/render';
import { detailsActions, detailsFacts } from '../../DetailsScreen';
import { entry } from '../../../../testing/loungeThemes';
import { bookUnit, flyFrom, OpenBook } from './OpenBook';

afterEach(removeFakeBridge);

function open(about: Record<number, StoreAbout | null>, game = entry(7, { installed: true })) {
  const page = freshPage({ storeAbout: about });
  renderPage(
    <OpenBook
      game={game}
      art={undefined}
      pending
      facts={detailsFacts(game, Date.now())}
      actions={detailsActions(game)}
      focus={1}
      onHover={vi.fn()}
      onRun={vi.fn()}
      status="Starting in Steam…"
      fromRect={null}
    />,
    page.client,
  );
  return page;
}

describe('open book', () => {
  it('shows the store text with both credits, and the contents with roman numerals', async () => {
    open({ 7: { description: 'Deep caves.', developers: ['A', 'B'], publishers: ['P'] } });
    const about = screen.getByRole('region', { name: 'About this game' });
    expect(await within(about).findByText('Deep caves.')).toBeInTheDocument();
    expect(within(about).getByText('Developed by A, B · Published by P')).toBeInTheDocument();
    const contents = screen.getByRole('region', { name: 'Contents' });
    expect(
      within(contents)
        .getAllByRole('button')
        .map((b) => b.textContent),
    ).toEqual(['Playi', 'Moreii', 'Backiii']);
    expect(within(contents).getByRole('button', { name: /More/ })).toHaveClass('focused');
    expect(contents).toHaveTextContent('Installed · Update pending');
    expect(within(contents).getByRole('status')).toHaveTextContent('Starting in Steam…');
  });

  it.each([
    ['a null answer', null, 'No store description.', null],
    [
      'an empty description with developers',
      { description: '', developers: ['Dev'], publishers: ['Dev'] },
      'No store description.',
      'Developed by Dev',
    ],
  ] as const)('reads %s', async (_name, answer, text, credits) => {
    const { fake } = open({
      7: answer === null ? null : { ...answer, developers: [...answer.developers], publishers: [...answer.publishers] },
    });
    const about = screen.getByRole('region', { name: 'About this game' });
    expect(about.querySelectorAll('.book-placeholder span')).toHaveLength(4);
    expect(await within(about).findByText(text)).toBeInTheDocument();
    expect(about.querySelector('.book-credits')?.textContent ?? null).toBe(credits);
    expect(fake.callsOf('store_about_get')).toEqual([{ cmd: 'store_about_get', args: { appId: 7 } }]);
  });

  it('asks nothing for a Battle.net game', () => {
    const { fake } = open({}, entry(-3, { bnet: battlenetGame('d2r', 'Diablo II') }));
    expect(screen.getByText('Played through Battle.net.')).toBeInTheDocument();
    expect(fake.callsOf('store_about_get')).toHaveLength(0);
  });

  it('starts the flight where the shelf cover was, scaled to its height', () => {
    const unit = bookUnit(1600, 900);
    expect(unit).toBeCloseTo(684, 9);
    const rect = { left: 100, top: 200, width: 120, height: 171, right: 220, bottom: 371 } as DOMRect;
    expect(flyFrom(rect, 1600, 900, unit)).toBe(`translate(${160 - 800}px, ${285.5 - 450}px) scale(${171 / 684})`);
  });
});
