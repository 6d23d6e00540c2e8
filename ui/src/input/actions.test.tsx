import { act, render } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { dispatch, listenActions, pushHandler, useActionHandler, type LoungeAction } from './actions';

describe('action bus', () => {
  it('hands an action only to the newest handler, after every listener', () => {
    const order: string[] = [];
    const lower = pushHandler((a) => order.push(`lower:${a}`));
    const upper = pushHandler((a) => order.push(`upper:${a}`));
    const unlisten = listenActions(() => order.push('listener'));
    dispatch('up');
    upper();
    dispatch('down');
    lower();
    unlisten();
    dispatch('left');
    expect(order).toEqual(['listener', 'upper:up', 'listener', 'lower:down']);
  });

  it('a disabled screen leaves the stack and joins at the top again when re-enabled, seeing its current state', () => {
    const got: string[] = [];
    function Screen({ name, enabled }: { name: string; enabled: boolean }) {
      const [count, setCount] = useState(0);
      useActionHandler((a: LoungeAction) => {
        got.push(`${name}${count}:${a}`);
        setCount((c) => c + 1);
      }, enabled);
      return null;
    }
    const view = (aOn: boolean, bOn: boolean) => (
      <>
        <Screen name="a" enabled={aOn} />
        <Screen name="b" enabled={bOn} />
      </>
    );
    const { rerender, unmount } = render(view(true, true));
    act(() => dispatch('up'));
    rerender(view(true, false));
    act(() => dispatch('up'));
    rerender(view(false, false));
    act(() => dispatch('up'));
    rerender(view(false, true));
    rerender(view(true, true));
    act(() => dispatch('confirm'));
    act(() => dispatch('confirm'));
    unmount();
    act(() => dispatch('back'));
    expect(got).toEqual(['b0:up', 'a0:up', 'a1:confirm', 'a2:confirm']);
  });
});
