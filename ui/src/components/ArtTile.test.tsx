import { fireEvent, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { steamArtUrl } from '../data/games';
import { ArtTile } from './ArtTile';

describe('art tile', () => {
  it('falls back to the first letter when the image fails, and tries a new URL again', () => {
    const view = render(<ArtTile appId={570} name="  dota 2" art={null} />);
    const img = view.container.querySelector('img');
    expect(img).toHaveAttribute('src', steamArtUrl(570, 'header.jpg'));
    expect(img).toHaveAttribute('loading', 'lazy');
    fireEvent.error(img!);
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.textContent).toBe('D');

    view.rerender(<ArtTile appId={570} name="dota 2" art={{ header_url: 'https://cdn.example/h.jpg' }} />);
    expect(view.container.querySelector('img')).toHaveAttribute('src', 'https://cdn.example/h.jpg');
  });

  it('shows "?" for an empty name, and a Battle.net game without art shows its letter at once', () => {
    expect(render(<ArtTile appId={-5} name="   " art={{ cover_url: null }} />).container.textContent).toBe('?');
    expect(render(<ArtTile appId={-5} name="wow" art={null} />).container.textContent).toBe('W');
  });
});
