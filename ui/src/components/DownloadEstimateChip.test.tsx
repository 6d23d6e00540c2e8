import { waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { DownloadEstimate } from '../data/estimates/types';
import { removeFakeBridge } from '../testing/fakeBridge';
import { freshPage, renderPage } from '../testing/render';
import { DownloadEstimateChip } from './DownloadEstimateChip';

afterEach(removeFakeBridge);

async function chipText(answer: DownloadEstimate | null | 'fail', compact: boolean) {
  const page = freshPage();
  if (answer === 'fail') page.fake.fail('download_estimate_get', 'network_error');
  else page.fake.answer('download_estimate_get', () => answer);
  const view = renderPage(<DownloadEstimateChip appId={570} compact={compact} />, page.client);
  await waitFor(() => expect(page.client.isFetching()).toBe(0));
  await waitFor(() => expect(view.container.textContent).not.toBe('\u2026'));
  const label = view.container.firstElementChild;
  return { text: view.container.textContent, title: label?.getAttribute('title') ?? null };
}

describe('download estimate chip', () => {
  it.each([
    [
      'ready',
      { status: 'ready', estimate_seconds: 7190, sample_count: 12, mbps: 99.96 },
      '~2h',
      'Based on 12 reported installs at 100.0 Mbps',
    ],
    [
      'ready under a minute',
      { status: 'ready', estimate_seconds: 59, sample_count: 1, mbps: 100.4 },
      '~59s',
      'Based on 1 reported installs at 100.4 Mbps',
    ],
    [
      'needs a speed test',
      { status: 'needs_speed_test' },
      'Run speed test',
      'Run a speed test to unlock a download estimate',
    ],
    ['size unknown', { status: 'size_unknown' }, 'Size unknown', 'No crowdsourced size data for this game yet'],
    ['size unavailable', { status: 'size_unavailable' }, '', null],
    ['empty answer', null, '', null],
    ['failure', 'fail', '', null],
  ] as const)('%s', async (_case, answer, shown, title) => {
    const full = await chipText(answer as DownloadEstimate | null | 'fail', false);
    expect(full.text).toBe(shown);
    expect(full.title).toBe(title);
    removeFakeBridge();
    const compact = await chipText(answer as DownloadEstimate | null | 'fail', true);
    expect(compact.text).toBe(answer !== 'fail' && answer?.status === 'ready' ? shown : '\u2014');
  });

  it('asks nothing while disabled and uses the disabled key without an id', async () => {
    const page = freshPage();
    const view = renderPage(<DownloadEstimateChip appId={570} enabled={false} />, page.client);
    renderPage(<DownloadEstimateChip appId={null} />, page.client);
    expect(view.container.textContent).toBe('');
    expect(page.fake.callsOf('download_estimate_get')).toHaveLength(0);
  });
});
