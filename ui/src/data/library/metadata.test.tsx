import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { freshPage, renderHookIn } from '../../testing/render';
import { useMetadataBundle } from './metadata';
import { appMetadata } from '../../testing/builders';

afterEach(removeFakeBridge);

describe('metadata bundle', () => {
  const meta = (app_id: number) => appMetadata(app_id, { is_multiplayer: true });

  it('sorts ids into one shared key and reads nothing for an empty list', async () => {
    const page = freshPage({ metadata: [meta(4), meta(30)] });
    const a = renderHookIn(() => useMetadataBundle([30, 4]), page.client);
    const b = renderHookIn(() => useMetadataBundle([4, 30]), page.client);
    renderHookIn(() => useMetadataBundle([]), page.client);
    await waitFor(() => expect(a.result.current.statusFor(30)).toBe('multiplayer'));
    expect(b.result.current.statusFor(4)).toBe('multiplayer');
    expect(a.result.current.statusFor(99)).toBe('unknown');
    expect(page.fake.callsOf('app_metadata_get')).toEqual([{ cmd: 'app_metadata_get', args: { appIds: [4, 30] } }]);
    expect(page.client.getQueryData(['metadata', 'bundle', [4, 30]])).toBeDefined();
  });

  it('refreshes a stale list once; after a failure the same accessor does not ask again for it', async () => {
    const page = freshPage({ metadata: [meta(4)], needsFetch: [4, 30] });
    page.fake.fail('app_metadata_refresh', 'network_error', 1);
    const hook = renderHookIn(({ ids }: { ids: number[] } = { ids: [4, 30] }) => useMetadataBundle(ids), page.client);
    await waitFor(() => expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1));
    await act(async () => {
      await page.client.invalidateQueries({ queryKey: ['metadata'] });
    });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1);
    expect(page.fake.callsOf('app_metadata_refresh')[0]?.args).toEqual({ appIds: [4, 30] });
    hook.unmount();
  });

  it('a successful refresh reads the bundle back', async () => {
    const page = freshPage({ metadata: [meta(4)], needsFetch: [4] });
    renderHookIn(() => useMetadataBundle([4]), page.client);
    await waitFor(() => expect(page.fake.callsOf('app_metadata_get')).toHaveLength(2));
    expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1);
  });
});
